#include "connectionaccess.h"

#include "app/utils/appconstants.h"
#include "app/utils/appviews.h"
#include "authcontroller.h"
#include "vpncontroller.h"

namespace ConnectionAccess {

Refusal refusalFor(const AuthController *auth) {
    if (!auth || !auth->currentUser())
        return Refusal::SignIn;
    if (auth->isPremiumMember())
        return Refusal::None;
    if (!AppConstants::enableAdsBasedVpnAccess())
        return Refusal::Upgrade;
    return auth->currentUser()->rewardedCoins() < VpnController::kSessionCoins ? Refusal::Coins : Refusal::None;
}

void showPrompt(Refusal refusal, const AuthController *auth) {
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::SignIn:
        AppViews::current().showLoginModal(
            QStringLiteral("VPN Access Required"),
            QStringLiteral("Create your free account to access our secure VPN network and start protecting your online privacy."));
        break;
    case Refusal::Upgrade:
        AppViews::current().showUpgradeModal();
        break;
    case Refusal::Coins:
        if (AppConstants::enableCoinSystem() && auth && auth->currentUser())
            AppViews::current().showCoinsModal(auth->currentUser()->rewardedCoins(), VpnController::kSessionCoins);
        break;
    }
}

} // namespace ConnectionAccess
