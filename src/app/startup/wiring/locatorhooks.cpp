/*
 * Builds the std::function hooks that the account, server-list and connection-tracking objects
 * call. Each body looks up VpnController, ServerController or NetworkController in the service
 * locator when it runs, not when it is built. No lambda captures anything, so a controller
 * registered or replaced later is used by the next call.
 */
#include "locatorhooks.h"

#include "app/core/servicelocator.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/connection/vpncontroller.h"

#include <QPointer>

namespace LocatorHooks {

AuthController::ConnectionHooks connection() {
    AuthController::ConnectionHooks hooks;
    hooks.isActive = [] {
        const VpnStatus status = locate<VpnController>()->status();
        // Connecting counts as active but not as up; Establishing and Connected count as both.
        return status == VpnStatus::Connecting || status == VpnStatus::Establishing || status == VpnStatus::Connected;
    };
    hooks.isUp = [] {
        const VpnStatus status = locate<VpnController>()->status();
        return status == VpnStatus::Establishing || status == VpnStatus::Connected;
    };
    hooks.disconnect = forcedDisconnect();
    return hooks;
}

AuthController::ServerListHooks serverList() {
    AuthController::ServerListHooks hooks;
    hooks.isAvailable = [] { return ServiceLocator::instance().tryFind<ServerController>() != nullptr; };
    hooks.refresh = []() -> QCoro::Task<> {
        QPointer servers = locate<ServerController>();
        co_await servers->refreshServers();
    };
    return hooks;
}

ServerController::Hooks serverSelection() {
    ServerController::Hooks hooks;
    hooks.selectionChanged = [](const std::optional<VpnServer> &previous) {
        locate<VpnController>()->followSelectedServer(previous);
    };
    hooks.userLocation = []() -> std::optional<GeoPoint> {
        // There is no location when no NetworkController is registered, no network is known, or
        // either coordinate is missing, since a point needs both.
        auto *network = ServiceLocator::instance().tryFind<NetworkController>();
        if (!network || !network->currentNetwork())
            return std::nullopt;
        const NetworkInfo &info = *network->currentNetwork();
        if (!info.latitude() || !info.longitude())
            return std::nullopt;
        return GeoPoint{*info.latitude(), *info.longitude()};
    };
    return hooks;
}

ConnectionTrackingService::ForcedDisconnect forcedDisconnect() {
    return []() -> QCoro::Task<> {
        // connection() uses this same hook as its disconnect, so both paths end in
        // VpnController::disconnect.
        QPointer vpn = locate<VpnController>();
        co_await vpn->disconnect();
    };
}

} // namespace LocatorHooks
