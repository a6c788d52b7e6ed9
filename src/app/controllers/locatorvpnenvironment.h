/*
 * Supplies VpnController with its tunnel, tracking and account neighbours as start-up registers
 * them in the service locator. Each neighbour is exposed through a nested adapter class that the
 * environment owns.
 */
#pragma once

#include "vpnenvironment.h"

#include <QPointer>
#include <memory>

class AuthController;
class WindowsTunController;

// VpnController's neighbours as start-up registers them in the service locator.
class LocatorVpnEnvironment : public VpnEnvironment {
public:
    LocatorVpnEnvironment();
    ~LocatorVpnEnvironment() override;

    VpnTunnel *tunnel() override;
    VpnTunnel *ensureTunnel() override;
    VpnTracking *tracking() override;
    VpnAccount *account() override;
    bool isInitialServerSelection() override;
    void setTunnelTimeoutHandler(std::function<void()> handler) override;

private:
    class Tunnel;
    class Tracking;
    class Account;
    VpnTunnel *bind(WindowsTunController *controller);

    // These members are unique_ptr to nested types that are only declared here, so the destructor
    // must be defined where those types are complete; that is why it is declared out of line.
    std::unique_ptr<Tunnel> _tunnel;
    std::unique_ptr<Tracking> _tracking;
    std::unique_ptr<Account> _account;
    std::function<void()> _onTunnelTimeout;
};
