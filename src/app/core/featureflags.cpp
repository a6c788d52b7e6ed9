#include "featureflags.h"

#include "appconstants.h"

#include <QQmlEngine>

// One instance serves every engine; C++ ownership keeps the QML engine from deleting it.
FeatureFlags *FeatureFlags::create(QQmlEngine *, QJSEngine *) {
    static FeatureFlags *flags = new FeatureFlags;
    QQmlEngine::setObjectOwnership(flags, QQmlEngine::CppOwnership);
    return flags;
}

// isLoaded is checked first, so an unloaded configuration reads as off instead of reading
// AppConstants before load.
bool FeatureFlags::coinSystemOn() { return AppConstants::isLoaded() && AppConstants::enableCoinSystem(); }
bool FeatureFlags::adsBasedAccessOn() { return AppConstants::isLoaded() && AppConstants::enableAdsBasedVpnAccess(); }
bool FeatureFlags::rewardedAdsOn() { return AppConstants::isLoaded() && AppConstants::enableRewardedAds(); }
