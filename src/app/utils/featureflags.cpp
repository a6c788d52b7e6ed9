/*
 * Exposes the build's feature switches to QML through one shared instance; each property reads the
 * matching AppConstants switch.
 */
#include "featureflags.h"

#include "appconstants.h"

#include <QQmlEngine>

FeatureFlags *FeatureFlags::create(QQmlEngine *, QJSEngine *) {
    static FeatureFlags *flags = new FeatureFlags;
    // C++ ownership stops the QML engine from deleting the shared instance, which lives for the
    // whole run.
    QQmlEngine::setObjectOwnership(flags, QQmlEngine::CppOwnership);
    return flags;
}

bool FeatureFlags::enableCoinSystem() const { return AppConstants::enableCoinSystem(); }
bool FeatureFlags::enableAdsBasedVpnAccess() const { return AppConstants::enableAdsBasedVpnAccess(); }
bool FeatureFlags::enableRewardedAds() const { return AppConstants::enableRewardedAds(); }
