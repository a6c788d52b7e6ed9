#pragma once

#include "vpnserver.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// What VpnController needs of its neighbours, each reduced to the calls it makes. The
// production environment (LocatorVpnEnvironment) finds the registered controllers and
// services; tests give fakes.

// The TUN tunnel controller.
class VpnTunnel {
public:
    virtual ~VpnTunnel() = default;
    // True once sing-box runs and the routes are set; false on any failure (never raises).
    virtual QCoro::Task<bool> connectTunVPN(VmessLink::Link shareLink, std::optional<QString> serverIp) = 0;
    virtual QCoro::Task<> disconnectTunVPN() = 0;
    // The tunnel's close step, awaited to its end: what the tunnel changed on the machine is
    // undone before the client ends.
    virtual QCoro::Task<> shutDown() = 0;
    // Its connection status is "connected".
    virtual bool isConnected() const = 0;
    // Both half-default routes into the tunnel are in the routing table; none when the table
    // cannot be read.
    virtual QCoro::Task<std::optional<bool>> routesInPlace() = 0;
    // Ends a sing-box left running by an earlier run, with the routes into its tunnel.
    virtual QCoro::Task<> stopLeftoverProcess() = 0;
    // Takes over a tunnel an earlier run left up with its routes: its disconnect undoes them.
    virtual QCoro::Task<> adoptLeftover() = 0;
};

// The backend session of a connection.
class VpnTracking {
public:
    virtual ~VpnTracking() = default;
    virtual bool hasActiveSession() const = 0;
    // A session token is held and the session is active.
    virtual bool hasBackendSession() const = 0;
    virtual QCoro::Task<bool> registerConnection(QString city, QString countryName, QString realIp, qint64 serverId,
                                                 QString serverName) = 0;
    virtual QCoro::Task<bool> disconnect() = 0;
    // The connection ended: a registration still under way opens no session that stays.
    virtual void abandonRegistrations() = 0;
};

// The signed-in account, as far as the access gate reads and spends it.
class VpnAccount {
public:
    struct Snapshot {
        QString membershipStatus;
        QString activeMembershipPlan;
        qint64 rewardedCoins = 0;
    };
    struct Deduction {
        qint64 amount = 0;
        quint64 generation = 0;
    };
    virtual ~VpnAccount() = default;
    virtual std::optional<Snapshot> currentUser() const = 0;
    // Spends coins and saves the account; none when nobody is signed in, the balance is
    // short, or another deduction is still being saved.
    virtual QCoro::Task<std::optional<Deduction>> deductCoins(qint64 amount) = 0;
    virtual QCoro::Task<> refundCoins(Deduction deduction) = 0;
};

// The public network lookup, as far as the connection reads and drives it.
class VpnNetwork {
public:
    struct Location {
        QString ip;
        QString countryName;
        QString city;
    };
    virtual ~VpnNetwork() = default;
    // The latest public network; none while none is known.
    virtual std::optional<Location> currentNetwork() const = 0;
    // The network from before the tunnel came up: the previous one when known, else the current.
    virtual std::optional<Location> networkBeforeTunnel() const = 0;
    virtual QCoro::Task<> forceRefreshForVPNEstablishment() = 0;
};

// The server list's selection, which the list owns; the connection reads it here and
// changes it only through VpnController.setSelectedServer.
class VpnServerSelection {
public:
    virtual ~VpnServerSelection() = default;
    virtual std::optional<VpnServer> selectedServer() const = 0;
    virtual void setSelectedServer(std::optional<VpnServer> server) = 0;
};

class VpnEnvironment {
public:
    virtual ~VpnEnvironment() = default;
    // The registered tunnel controller, or none.
    virtual VpnTunnel *tunnel() = 0;
    // The tunnel controller, created and registered first when none is.
    virtual VpnTunnel *ensureTunnel() = 0;
    virtual VpnTracking *tracking() = 0; // none until a tracking service is registered
    virtual VpnAccount *account() = 0;   // none without an account controller
    virtual VpnNetwork *network() = 0;   // none until a network controller is registered
    virtual VpnServerSelection *selection() = 0; // none until a server list is registered
    // The server list is still making its first selection of the run.
    virtual bool isInitialServerSelection() = 0;
    // Called when the tunnel controller's start runs past its limit.
    virtual void setTunnelTimeoutHandler(std::function<void()> handler) { (void)handler; }
    // Called when sing-box ends while the tunnel is up.
    virtual void setTunnelEndedHandler(std::function<void()> handler) { (void)handler; }
};
