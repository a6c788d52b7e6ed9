/*
 * Helpers the connect gestures share. account turns the signed-in user into the premium flag and
 * coin balance that the slider's access rules read. currentDeviceLimit asks the backend's tracking
 * service for the device limit. showPrompt maps a refusal to the dialog or modal it opens. A
 * device-limit query that cannot be made, or that fails, gives a default DeviceLimit whose reached
 * is false.
 */
#include "connectionaccess.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/core/appconstants.h"
#include "app/core/appviews.h"
#include "app/account/authcontroller.h"
#include "vpncontroller.h"

#include <QPointer>

namespace ConnectionAccess {

std::optional<SliderAccess::Account> account(const AuthController *auth) {
    if (!auth || !auth->currentUser())
        return std::nullopt;
    return SliderAccess::Account{auth->isPremiumMember(), auth->currentUser()->rewardedCoins()};
}

QCoro::Task<DeviceLimit> currentDeviceLimit() {
    QPointer tracking = ServiceLocator::instance().tryFind<ConnectionTrackingService>();
    // With no tracking service registered, the result is the default limit: 1 device, 0 active,
    // not reached.
    if (!tracking)
        co_return DeviceLimit{};
    try {
        const std::optional<QJsonObject> info = co_await tracking->getDeviceLimitInfo();
        // fromInfo throws AppError on a mistyped field, and that lands in the same catch as a
        // failed request.
        co_return DeviceLimit::fromInfo(info);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [WINDOWS] Device limit check failed: ") + errorText(error));
    }
    co_return DeviceLimit{};
}

void showPrompt(SliderAccess::Prompt prompt, const DeviceLimit &limit, const AuthController *auth) {
    AppViews &views = AppViews::current();
    switch (prompt) {
    case SliderAccess::Prompt::None:
        break;
    case SliderAccess::Prompt::DeviceLimit: {
        DialogOptions options;
        // The dialog must be answered: a click outside it does not close it.
        options.closesOnOutsideClick = false;
        views.openDialog(QStringLiteral("DeviceLimitDialog"),
                         {{QStringLiteral("maxDevices"), limit.maxDevices},
                          {QStringLiteral("activeDevices"), limit.activeDevices}},
                         options);
        break;
    }
    case SliderAccess::Prompt::Login:
        views.showLoginModal(
            QStringLiteral("VPN Access Required"),
            QStringLiteral("Create your free account to access our secure VPN network and start protecting your online privacy."));
        break;
    case SliderAccess::Prompt::Upgrade:
        views.showUpgradeModal();
        break;
    case SliderAccess::Prompt::Coins:
        // The coins prompt needs the coin system on and a signed-in user. Otherwise this refusal
        // opens nothing.
        if (AppConstants::enableCoinSystem() && auth && auth->currentUser())
            views.showCoinsModal(
                CoinsPrompt::forFreeSession(auth->currentUser()->rewardedCoins(), VpnController::kSessionCoins));
        break;
    }
}

} // namespace ConnectionAccess
