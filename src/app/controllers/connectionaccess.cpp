/*
 * Decides whether the signed-in account may start a connection by feeding the slider's access
 * rules a situation built from that account. It then opens the prompt that matches any refusal.
 */
#include "connectionaccess.h"

#include "app/utils/appconstants.h"
#include "app/utils/appviews.h"
#include "authcontroller.h"
#include "slideraccess.h"
#include "vpncontroller.h"

namespace ConnectionAccess {

Refusal refusalFor(const AuthController *auth) {
    // The slider's rules for a drag from disconnected, without the device limit (the
    // backend enforces it when the connection registers).
    SliderAccess::Situation situation;
    // Without a controller or a user, situation.account keeps its default, which stands for nobody
    // being signed in.
    if (auth && auth->currentUser())
        situation.account = SliderAccess::Account{auth->isPremiumMember(), auth->currentUser()->rewardedCoins()};
    situation.adsBasedVpnAccess = AppConstants::enableAdsBasedVpnAccess();
    // coinSystem is forced on here whatever ENABLE_COIN_SYSTEM says; showPrompt checks that flag
    // before it opens the coins prompt.
    situation.coinSystem = true;
    if (SliderAccess::canInitiateDrag(situation))
        return Refusal::None;
    switch (SliderAccess::restrictedUserPrompt(situation)) {
    case SliderAccess::Prompt::Login:
        return Refusal::SignIn;
    case SliderAccess::Prompt::Upgrade:
        return Refusal::Upgrade;
    // Every prompt other than Login and Upgrade maps to Coins.
    default:
        return Refusal::Coins;
    }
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
        // The coins prompt needs the user's balance, so when the coin system is off or no user is
        // set, this refusal opens nothing.
        if (AppConstants::enableCoinSystem() && auth && auth->currentUser())
            AppViews::current().showCoinsModal(
                CoinsPrompt::forFreeSession(auth->currentUser()->rewardedCoins(), VpnController::kSessionCoins));
        break;
    }
}

} // namespace ConnectionAccess
