#pragma once

#include "app/connection/vpnenvironment.h"

#include <QPointer>
#include <memory>

class AuthController;
class NetworkController;
class ServerController;
class WindowsTunController;

// The registered ServerController's selection, found afresh by each selection() call.
class LocatorServerSelection : public VpnServerSelection {
public:
    // This, bound to the registered ServerController; none when none is registered.
    VpnServerSelection *find();

    std::optional<VpnServer> selectedServer() const override;
    void setSelectedServer(std::optional<VpnServer> server) override;

private:
    QPointer<ServerController> _controller;
};

// The registered NetworkController, found afresh by each network() call.
class LocatorVpnNetwork : public VpnNetwork {
public:
    // This, bound to the registered NetworkController; none when none is registered.
    VpnNetwork *find();

    std::optional<Location> currentNetwork() const override;
    std::optional<Location> networkBeforeTunnel() const override;
    QCoro::Task<> forceRefreshForVPNEstablishment() override;

private:
    QPointer<NetworkController> _controller;
};

// VpnController's neighbours as start-up registers them in the service locator.
class LocatorVpnEnvironment : public VpnEnvironment {
public:
    // A selection of its own (tests) in place of the registered ServerController's.
    explicit LocatorVpnEnvironment(std::unique_ptr<VpnServerSelection> selection = nullptr);
    ~LocatorVpnEnvironment() override;

    VpnTunnel *tunnel() override;
    VpnTunnel *ensureTunnel() override;
    VpnTracking *tracking() override;
    VpnAccount *account() override;
    VpnNetwork *network() override;
    VpnServerSelection *selection() override;
    bool isInitialServerSelection() override;
    void setTunnelTimeoutHandler(std::function<void()> handler) override;
    void setTunnelEndedHandler(std::function<void()> handler) override;

private:
    class Tunnel;
    class Tracking;
    class Account;
    VpnTunnel *bind(WindowsTunController *controller);

    std::unique_ptr<Tunnel> _tunnel;
    std::unique_ptr<Tracking> _tracking;
    std::unique_ptr<Account> _account;
    LocatorVpnNetwork _network;
    LocatorServerSelection _serverSelection;
    std::unique_ptr<VpnServerSelection> _ownSelection;
    std::function<void()> _onTunnelTimeout;
    std::function<void()> _onTunnelEnded;
};
