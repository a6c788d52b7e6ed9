/*
 * Declares the QML singleton behind the feature switches. QML obtains its single instance through
 * create, and the properties are CONSTANT, so bindings never wait for a change signal.
 */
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

    bool enableCoinSystem() const;
    bool enableAdsBasedVpnAccess() const;
    bool enableRewardedAds() const;

private:
    // Private, so the only instance comes from create.
    FeatureFlags() = default;
};
