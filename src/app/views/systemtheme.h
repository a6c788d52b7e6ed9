#pragma once

#include <QObject>

// Whether the system asks for dark apps. Qt 6.4 cannot tell: on Windows it is the user's
// personalisation setting AppsUseLightTheme; elsewhere the light theme.
class SystemTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    static SystemTheme *instance();

    bool dark() const { return _dark; }
    // Set by the system's setting; tests and shots set it themselves.
    void setDark(bool dark);
    // Reads the system setting again.
    Q_INVOKABLE void refresh();

    // The Windows setting as stored: 0 asks for dark apps.
    static bool darkFromSetting(const QVariant &appsUseLightTheme);

signals:
    void darkChanged();

private:
    SystemTheme();

    bool _dark = false;
};
