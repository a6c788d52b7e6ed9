#pragma once

#include <QObject>
#include <QSizeF>
#include <QVariantMap>

class TextScaleSource;
template <class T> T *sharedInstance();

// ResponsiveUtils for the views: the root view feeds it the window's size, and every change
// of size or text scale bumps revision, which the QML singleton Responsive reads in each of
// its functions so that bindings using them are evaluated again.
class ResponsiveState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(double screenWidth READ screenWidth NOTIFY changed)
    Q_PROPERTY(double screenHeight READ screenHeight NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY changed)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY changed)
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY changed)
    Q_PROPERTY(bool isDesktop READ isDesktop NOTIFY changed)

public:
    static ResponsiveState *instance();

    int revision() const { return _revision; }
    double screenWidth() const;
    double screenHeight() const;
    double textScale() const { return _textScale; }
    void setTextScale(double scale);
    // Takes the text scale from source now and again whenever it reports a change.
    void followTextScale(TextScaleSource &source);
    bool isMobile() const;
    bool isTablet() const;
    bool isDesktop() const;

    Q_INVOKABLE void setWindowSize(double width, double height);

    Q_INVOKABLE double wp(double x) const;
    Q_INVOKABLE double hp(double x) const;
    Q_INVOKABLE double sp(double x) const;
    Q_INVOKABLE double readableSp(double x) const;
    // Named values all, horizontal, vertical, top, bottom; gives left, top, right, bottom.
    Q_INVOKABLE QVariantMap dynamicPadding(const QVariantMap &values) const;
    Q_INVOKABLE double smallIcon() const;
    Q_INVOKABLE double mediumIcon() const;
    Q_INVOKABLE double largeIcon() const;
    Q_INVOKABLE double borderRadius() const;
    Q_INVOKABLE double smallGap() const;
    Q_INVOKABLE double getAdaptiveSpacing(double x) const;
    Q_INVOKABLE double getModalWidth() const;
    Q_INVOKABLE double getModalMaxHeight() const;
    Q_INVOKABLE double getModalLogoSize() const;
    Q_INVOKABLE double getModalLineHeight() const;
    Q_INVOKABLE double getModalFontSize(double x) const;
    Q_INVOKABLE double getModalTitleFontSize() const;
    Q_INVOKABLE double getModalButtonFontSize() const;
    Q_INVOKABLE double getModalLegalFontSize() const;
    Q_INVOKABLE QVariantMap getModalContentPadding() const;
    Q_INVOKABLE QVariantMap getModalMessagePadding() const;
    Q_INVOKABLE QVariantMap getModalLegalPadding() const;
    Q_INVOKABLE QVariantMap getModalButtonPadding() const;
    Q_INVOKABLE QVariantMap getModalButtonVerticalPadding() const;
    Q_INVOKABLE double getModalButtonSpacing() const;
    Q_INVOKABLE double columnWidth(double available) const;
    Q_INVOKABLE double sideInset(double x) const;
    Q_INVOKABLE double controlHeight(double height) const;
    Q_INVOKABLE double dialogWp(double x) const;
    Q_INVOKABLE double dialogHp(double x) const;

signals:
    void changed();

private:
    friend ResponsiveState *sharedInstance<ResponsiveState>();
    ResponsiveState() = default;
    void apply();

    QSizeF _size{450, 800};
    double _textScale = 1.0;
    int _revision = 0;
    QMetaObject::Connection _textScaleFollow;
};
