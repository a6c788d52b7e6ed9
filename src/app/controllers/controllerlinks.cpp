/*
 * Wires the account controller, the server controller and the connection-tracking service to
 * VpnController through hooks. The hooks look VpnController, and NetworkController, up in the
 * service locator on each call instead of holding a pointer.
 */
#include "controllerlinks.h"

#include "app/controllers/networkcontroller.h"
#include "app/controllers/vpncontroller.h"
#include "app/core/servicelocator.h"

namespace {
VpnController &vpn() { return *locate<VpnController>(); }

// Throws AppError when VpnController is not registered, so an early hook call fails instead of
// reporting a status; otherwise it is true when the current status is in the given list.
bool statusIn(std::initializer_list<VpnStatus> statuses) {
    auto *controller = ServiceLocator::instance().tryFind<VpnController>();
    if (!controller)
        throw AppError(QStringLiteral("VpnController not found. You need to register it first."));
    return std::find(statuses.begin(), statuses.end(), controller->status()) != statuses.end();
}

QCoro::Task<> disconnectVpn() { co_await vpn().disconnect(); }
} // namespace

namespace ControllerLinks {

void attach(AuthController *auth) {
    AuthController::ConnectionHooks hooks;
    hooks.isActive = [] {
        // Active includes the start-up phases; isUp leaves out connecting, so a connection that is
        // still starting counts as active but not as up.
        return statusIn({VpnStatus::connecting, VpnStatus::establishing, VpnStatus::connected});
    };
    hooks.isUp = [] { return statusIn({VpnStatus::establishing, VpnStatus::connected}); };
    hooks.disconnect = disconnectVpn;
    auth->setConnectionHooks(std::move(hooks));
}

void attach(ServerController *servers) {
    ServerController::Hooks hooks;
    hooks.selectedServer = []() -> std::optional<QuickServer> { return vpn().selectedServer(); };
    hooks.setSelectedServer = [](const QuickServer &server) { vpn().setSelectedServer(server); };
    hooks.userLocation = []() -> std::optional<GeoPoint> {
        auto *network = ServiceLocator::instance().tryFind<NetworkController>();
        // A missing NetworkController or an unknown current network means no location.
        if (!network || !network->currentNetwork())
            return std::nullopt;
        const NetworkInfo &info = *network->currentNetwork();
        // Both coordinates must be present; one alone yields no point.
        if (!info.latitude() || !info.longitude())
            return std::nullopt;
        return GeoPoint{*info.latitude(), *info.longitude()};
    };
    servers->setHooks(std::move(hooks));
}

// Disconnects forced by the backend go through the same coroutine that the account hook uses.
void attach(ConnectionTrackingService *tracking) { tracking->setForcedDisconnect(disconnectVpn); }

} // namespace ControllerLinks
