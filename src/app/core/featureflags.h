#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The feature switches of the .env file as the views read them.
class FeatureFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enableCoinSystem READ enableCoinSystem CONSTANT)
    Q_PROPERTY(bool enableAdsBasedVpnAccess READ enableAdsBasedVpnAccess CONSTANT)
    Q_PROPERTY(bool enableRewardedAds READ enableRewardedAds CONSTANT)

public:
    static FeatureFlags *create(QQmlEngine *, QJSEngine *);

    bool enableCoinSystem() const { return coinSystemOn(); }
    bool enableAdsBasedVpnAccess() const { return adsBasedAccessOn(); }
    bool enableRewardedAds() const { return rewardedAdsOn(); }

    // Each switch, off while no configuration is loaded (a view never fails on one).
    static bool coinSystemOn();
    static bool adsBasedAccessOn();
    static bool rewardedAdsOn();

private:
    FeatureFlags() = default;
};
