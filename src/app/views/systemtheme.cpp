/*
 * Holds one process-wide theme object, owned by C++ so no QML engine deletes it, and sets its dark
 * flag from the Windows personalisation setting; on other systems refresh() changes nothing.
 */
#include "systemtheme.h"

#include <QQmlEngine>
#include <QSettings>

SystemTheme::SystemTheme() { refresh(); }

SystemTheme *SystemTheme::instance() {
    static SystemTheme *theme = [] {
        auto *created = new SystemTheme;
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return theme;
}

void SystemTheme::setDark(bool dark) {
    if (dark == _dark)
        return;
    _dark = dark;
    emit darkChanged();
}

bool SystemTheme::darkFromSetting(const QVariant &appsUseLightTheme) {
    bool ok = false;
    const int value = appsUseLightTheme.toInt(&ok);
    // Only a value that converts to the integer 0 means dark; a missing or non-numeric value gives
    // light.
    return ok && value == 0;
}

void SystemTheme::refresh() {
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    setDark(darkFromSetting(personalize.value(QStringLiteral("AppsUseLightTheme"))));
#endif
}
