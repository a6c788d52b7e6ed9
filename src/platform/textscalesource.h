#pragma once

#include <QObject>
#include <QVariant>

// The system's text scale as a factor of 1: on Windows the accessibility text size
// (HKCU\Software\Microsoft\Accessibility, TextScaleFactor in percent), elsewhere 1.
class TextScaleSource : public QObject {
    Q_OBJECT

public:
    virtual double scale() const = 0;

    // TextScaleFactor as stored: a whole percent from 100 to 225 (the range Windows offers);
    // anything else, an absent value included, is 100.
    static double fromPercent(const QVariant &percent);

signals:
    // The system reported a change of its settings; the scale may be new.
    void changed();
};

// Reads the registry on Windows; hears Windows' setting-change report (WM_SETTINGCHANGE).
class SystemTextScaleSource : public TextScaleSource {
    Q_OBJECT

public:
    SystemTextScaleSource();
    ~SystemTextScaleSource() override;
    double scale() const override;

private:
    class SettingChangeFilter;
    SettingChangeFilter *_filter = nullptr;
};
