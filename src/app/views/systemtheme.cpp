#include "systemtheme.h"

#include "sharedinstance.h"
#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>
#include <QSettings>

SystemTheme::SystemTheme() {
    refresh();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool SystemTheme::eventFilter(QObject *watched, QEvent *event) {
    // Windows hear of a new theme, the application of a new palette.
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

SystemTheme *SystemTheme::instance() { return sharedInstance<SystemTheme>(); }

void SystemTheme::setDark(bool dark) {
    if (dark == _dark)
        return;
    _dark = dark;
    emit darkChanged();
}

bool SystemTheme::darkFromSetting(const QVariant &appsUseLightTheme) {
    bool ok = false;
    const int value = appsUseLightTheme.toInt(&ok);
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
