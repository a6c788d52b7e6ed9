/*
 * Turns the Windows accessibility text size into a scale factor and signals when the system
 * reports a settings change. On Windows, a native event filter, installed only when an application
 * object exists, emits changed() on WM_SETTINGCHANGE. scale() reads the registry again on each
 * call and caches nothing.
 */
#include "textscalesource.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

double TextScaleSource::fromPercent(const QVariant &percent) {
    bool ok = false;
    const int value = percent.toInt(&ok);
    // Example: 150 gives 1.5, while 90, 250 or a value that is not a number give 1.0.
    if (!ok || value < 100 || value > 225)
        return 1.0;
    return value / 100.0;
}

class SystemTextScaleSource::SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit SettingChangeFilter(SystemTextScaleSource *owner) : _owner(owner) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
#ifdef Q_OS_WIN
        if (eventType == "windows_generic_MSG" && static_cast<MSG *>(message)->message == WM_SETTINGCHANGE)
            emit _owner->changed();
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
#endif
        // Returning false passes every message on; the filter only listens.
        return false;
    }

private:
    SystemTextScaleSource *_owner;
};

SystemTextScaleSource::SystemTextScaleSource() {
#ifdef Q_OS_WIN
    if (QCoreApplication::instance()) {
        _filter = new SettingChangeFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(_filter);
    }
#endif
}

SystemTextScaleSource::~SystemTextScaleSource() {
    // The filter is removed only while the application still exists. Off Windows, _filter stays
    // null and the delete does nothing.
    if (_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(_filter);
    delete _filter;
}

double SystemTextScaleSource::scale() const {
#ifdef Q_OS_WIN
    const QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                  QSettings::NativeFormat);
    return fromPercent(accessibility.value(QStringLiteral("TextScaleFactor")));
#else
    return 1.0;
#endif
}
