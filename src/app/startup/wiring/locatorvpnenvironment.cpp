/*
 * Adapts the controllers registered in the service locator to the VpnEnvironment interfaces that
 * VpnController uses. Each accessor looks its controller up again, keeps it in a QPointer inside a
 * long-lived adapter object, and returns that adapter, or null when nothing is registered. The
 * adapters' methods give false, nullopt or do nothing once their controller is gone. The tunnel
 * adapter also forwards the tun controller's timeout and end signals to the handlers set through
 * setTunnelTimeoutHandler and setTunnelEndedHandler. The account adapter stores no pointer and
 * looks up AuthController on every call.
 */
#include "locatorvpnenvironment.h"

#include "app/core/servicelocator.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/account/authcontroller.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/tunnel/tunroutes.h"
#include "app/connection/tunnel/windowstuncontroller.h"


class LocatorVpnEnvironment::Tunnel : public VpnTunnel {
public:
    QPointer<WindowsTunController> controller;
    QMetaObject::Connection timeout;
    QMetaObject::Connection ended;

    QCoro::Task<bool> connectTunVPN(VmessLink::Link shareLink, std::optional<QString> serverIp) override {
        // Gives false when no tun controller is bound or the bound one has been destroyed.
        QPointer target = controller;
        if (!target)
            co_return false;
        co_return co_await target->connectTunVPN(shareLink, serverIp);
    }
    QCoro::Task<> disconnectTunVPN() override {
        if (QPointer target = controller)
            co_await target->disconnectTunVPN();
    }
    QCoro::Task<> shutDown() override {
        if (QPointer target = controller)
            co_await target->shutDown();
    }
    bool isConnected() const override {
        return controller && controller->connectionStatus() == TunConnectionStatus::Connected;
    }
    // Reads the system routes rather than asking the controller: nullopt when they cannot be read,
    // and true only when the read returns exactly two routes.
    QCoro::Task<std::optional<bool>> routesInPlace() override {
        const std::optional<QStringList> routes = co_await TunRoutes::readTunnelHalfDefaults();
        if (!routes)
            co_return std::nullopt;
        co_return routes->size() == 2;
    }
    QCoro::Task<> stopLeftoverProcess() override {
        if (QPointer target = controller)
            co_await target->endLeftoverTunnel();
    }
    QCoro::Task<> adoptLeftover() override {
        if (QPointer target = controller)
            co_await target->adoptLeftoverTunnel();
    }
};

class LocatorVpnEnvironment::Tracking : public VpnTracking {
public:
    QPointer<ConnectionTrackingService> service;

    bool hasActiveSession() const override { return service && service->hasActiveSession(); }
    // Needs both a session token and an active service, which is stricter than hasActiveSession's
    // own check on the service.
    bool hasBackendSession() const override { return service && service->sessionToken() && service->isActive(); }
    QCoro::Task<bool> registerConnection(QString city, QString countryName, QString realIp, qint64 serverId,
                                         QString serverName) override {
        QPointer target = service;
        if (!target)
            co_return false;
        co_return co_await target->registerConnection(city, countryName, realIp, serverId, serverName);
    }
    QCoro::Task<bool> disconnect() override {
        QPointer target = service;
        if (!target)
            co_return false;
        co_return co_await target->disconnect();
    }
    void abandonRegistrations() override {
        if (service)
            service->abandonRegistrations();
    }
};

class LocatorVpnEnvironment::Account : public VpnAccount {
public:
    // The snapshot copies membership status, plan and rewarded coins; there is none when
    // AuthController is not registered or no user is signed in.
    std::optional<Snapshot> currentUser() const override {
        auto *auth = ServiceLocator::instance().tryFind<AuthController>();
        if (!auth || !auth->currentUser())
            return std::nullopt;
        const User &user = *auth->currentUser();
        return Snapshot{user.membershipStatus(), user.activeMembershipPlan(), user.rewardedCoins()};
    }
    // Hands back amount and generation as a Deduction, so refundCoins can later give the same pair
    // back to AuthController. The result is none when AuthController is missing or its deduction
    // yields nothing.
    QCoro::Task<std::optional<Deduction>> deductCoins(qint64 amount) override {
        QPointer auth = ServiceLocator::instance().tryFind<AuthController>();
        if (!auth)
            co_return std::nullopt;
        const auto deduction = co_await auth->deductCoins(amount);
        if (!deduction)
            co_return std::nullopt;
        co_return Deduction{deduction->amount, deduction->generation};
    }
    // When AuthController is no longer registered, the refund is dropped without a report.
    QCoro::Task<> refundCoins(Deduction deduction) override {
        if (QPointer auth = ServiceLocator::instance().tryFind<AuthController>())
            co_await auth->refundCoins(AuthController::CoinDeduction{deduction.amount, deduction.generation});
    }
};

namespace {
// Keeps only the IP, country name and city of the NetworkInfo.
std::optional<VpnNetwork::Location> locationOf(const std::optional<NetworkInfo> &info) {
    if (!info)
        return std::nullopt;
    return VpnNetwork::Location{info->ip(), info->countryName(), info->city()};
}
} // namespace

VpnNetwork *LocatorVpnNetwork::find() {
    // Rebinds on every call, so a newly registered or replaced NetworkController is picked up; a
    // destroyed one reads as null through QPointer.
    _controller = ServiceLocator::instance().tryFind<NetworkController>();
    return _controller ? this : nullptr;
}

std::optional<VpnNetwork::Location> LocatorVpnNetwork::currentNetwork() const {
    return _controller ? locationOf(_controller->currentNetwork()) : std::nullopt;
}

std::optional<VpnNetwork::Location> LocatorVpnNetwork::networkBeforeTunnel() const {
    if (!_controller)
        return std::nullopt;
    // Falls back to the current network when no previous one is recorded.
    return locationOf(_controller->previousNetwork() ? _controller->previousNetwork() : _controller->currentNetwork());
}

QCoro::Task<> LocatorVpnNetwork::forceRefreshForVPNEstablishment() {
    if (QPointer target = _controller)
        co_await target->forceRefreshForVPNEstablishment();
}

VpnServerSelection *LocatorServerSelection::find() {
    _controller = ServiceLocator::instance().tryFind<ServerController>();
    return _controller ? this : nullptr;
}

std::optional<VpnServer> LocatorServerSelection::selectedServer() const {
    return _controller ? _controller->selectedServer() : std::nullopt;
}

void LocatorServerSelection::setSelectedServer(std::optional<VpnServer> server) {
    if (_controller)
        _controller->setSelectedServer(std::move(server));
}

// _network and _serverSelection are default-built members; an _ownSelection, when given, takes
// precedence in selection().
LocatorVpnEnvironment::LocatorVpnEnvironment(std::unique_ptr<VpnServerSelection> selection)
    : _tunnel(std::make_unique<Tunnel>()), _tracking(std::make_unique<Tracking>()), _account(std::make_unique<Account>()),
      _ownSelection(std::move(selection)) {}

LocatorVpnEnvironment::~LocatorVpnEnvironment() = default;

VpnTunnel *LocatorVpnEnvironment::bind(WindowsTunController *controller) {
    if (!controller)
        return nullptr;
    // Rebinding only when the controller changes keeps a single pair of signal connections. The
    // old pair is cut first, so a replaced controller no longer reaches the handlers. The
    // controller is the connections' context object, so they also end when it is destroyed. The
    // lambdas read the handler members at signal time, so the last handler set is the one called.
    if (_tunnel->controller != controller) {
        QObject::disconnect(_tunnel->timeout);
        QObject::disconnect(_tunnel->ended);
        _tunnel->controller = controller;
        _tunnel->timeout = QObject::connect(controller, &WindowsTunController::connectionTimedOut, controller, [this] {
            if (_onTunnelTimeout)
                _onTunnelTimeout();
        });
        _tunnel->ended = QObject::connect(controller, &WindowsTunController::tunnelEnded, controller, [this] {
            if (_onTunnelEnded)
                _onTunnelEnded();
        });
    }
    return _tunnel.get();
}

// tunnel() only binds a controller that already exists, while ensureTunnel() has the locator
// create and register one when none is there.
VpnTunnel *LocatorVpnEnvironment::tunnel() { return bind(ServiceLocator::instance().tryFind<WindowsTunController>()); }

VpnTunnel *LocatorVpnEnvironment::ensureTunnel() {
    return bind(ServiceLocator::instance().ensure<WindowsTunController>([] { return new WindowsTunController; }));
}

VpnTracking *LocatorVpnEnvironment::tracking() {
    // Rebinds on every call; null when no ConnectionTrackingService is registered.
    _tracking->service = ServiceLocator::instance().tryFind<ConnectionTrackingService>();
    return _tracking->service ? _tracking.get() : nullptr;
}

// Never null, since its methods handle a missing AuthController themselves.
VpnAccount *LocatorVpnEnvironment::account() { return _account.get(); }

VpnNetwork *LocatorVpnEnvironment::network() { return _network.find(); }

VpnServerSelection *LocatorVpnEnvironment::selection() {
    return _ownSelection ? _ownSelection.get() : _serverSelection.find();
}

bool LocatorVpnEnvironment::isInitialServerSelection() {
    auto *servers = ServiceLocator::instance().tryFind<ServerController>();
    // False when no ServerController is registered.
    return servers && servers->isInitialSelection();
}

void LocatorVpnEnvironment::setTunnelTimeoutHandler(std::function<void()> handler) { _onTunnelTimeout = std::move(handler); }

void LocatorVpnEnvironment::setTunnelEndedHandler(std::function<void()> handler) { _onTunnelEnded = std::move(handler); }
