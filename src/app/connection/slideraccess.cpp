#include "slideraccess.h"

#include "app/core/featureflags.h"

namespace SliderAccess {

namespace {
bool isRestingState(VpnStatus status) { return status == VpnStatus::Connected || status == VpnStatus::Disconnected; }

// The steps shared by a blocked drag and a tap, once the account is known to be signed in.
Prompt planPrompt(const Situation &s) {
    if (s.account->isPremiumMember || s.status == VpnStatus::Connected)
        return Prompt::None;
    if (s.adsBasedVpnAccess) {
        // The coins prompt is shown only while the coin system is on.
        return s.account->rewardedCoins < kRequiredCoins && s.coinSystem ? Prompt::Coins : Prompt::None;
    }
    return Prompt::Upgrade;
}
} // namespace

Situation situationNow(VpnStatus status, std::optional<Account> account, bool deviceLimitReached) {
    Situation s;
    s.status = status;
    s.account = account;
    s.isDeviceLimitReached = deviceLimitReached;
    s.adsBasedVpnAccess = FeatureFlags::adsBasedAccessOn();
    s.coinSystem = FeatureFlags::coinSystemOn();
    return s;
}

bool canInitiateDrag(const Situation &s) {
    if (!isRestingState(s.status) || !s.account)
        return false;
    if (s.status == VpnStatus::Disconnected && s.isDeviceLimitReached)
        return false;
    if (s.account->isPremiumMember)
        return true;
    if (!s.adsBasedVpnAccess)
        return false;
    if (s.status == VpnStatus::Connected)
        return true;
    return s.account->rewardedCoins >= kRequiredCoins;
}

Prompt restrictedUserPrompt(const Situation &s) {
    if (s.isDeviceLimitReached)
        return Prompt::DeviceLimit;
    if (!s.account)
        return Prompt::Login;
    return planPrompt(s);
}

Prompt tapPrompt(const Situation &s) {
    // While the knob may be dragged a tap has no action of its own.
    if (!isRestingState(s.status) || canInitiateDrag(s))
        return Prompt::None;
    if (!s.account)
        return Prompt::Login;
    if (s.isDeviceLimitReached)
        return Prompt::DeviceLimit;
    return planPrompt(s);
}

} // namespace SliderAccess
