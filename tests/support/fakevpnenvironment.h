#pragma once

#include "app/startup/wiring/locatorvpnenvironment.h"
#include "app/connection/vpnenvironment.h"
#include "app/core/appviews.h"
#include "support/fakecommandrunner.h"
#include "support/recordingviews.h"

#include <QList>
#include <QStringList>

// Scripted neighbours of VpnController.
class FakeTunnel : public VpnTunnel {
public:
    bool acceptConnect = true;       // connectTunVPN's answer
    bool reportsUpAfterConnect = true;
    bool connected = false;
    std::optional<bool> routes = true; // none: the table cannot be read
    int connects = 0;
    int disconnects = 0;
    int shutDowns = 0;
    int leftoverStops = 0;
    std::optional<QString> lastServerIp;
    std::optional<VmessLink::Link> lastLink;

    QCoro::Task<bool> connectTunVPN(VmessLink::Link link, std::optional<QString> serverIp) override {
        ++connects;
        lastServerIp = serverIp;
        lastLink = link;
        // Connected only when both flags hold: with acceptConnect true and reportsUpAfterConnect
        // false the call reports success, yet isConnected() stays false.
        connected = acceptConnect && reportsUpAfterConnect;
        co_return acceptConnect;
    }
    QCoro::Task<> disconnectTunVPN() override {
        ++disconnects;
        connected = false;
        co_return;
    }
    QCoro::Task<> shutDown() override {
        ++shutDowns;
        connected = false;
        co_return;
    }
    bool isConnected() const override { return connected; }
    // Hands back the field as set; a test can leave it empty to act out a route table that cannot
    // be read.
    QCoro::Task<std::optional<bool>> routesInPlace() override { co_return routes; }
    QCoro::Task<> stopLeftoverProcess() override {
        ++leftoverStops;
        co_return;
    }
    QCoro::Task<> adoptLeftover() override {
        ++adoptions;
        co_return;
    }
    int adoptions = 0;
};

class FakeTracking : public VpnTracking {
public:
    struct Registration {
        QString city, countryName, realIp;
        qint64 serverId;
        QString serverName;
    };
    bool answer = true;
    bool backendSession = false;
    bool activeSession = false;
    QList<Registration> registrations;
    int disconnects = 0;

    bool hasActiveSession() const override { return activeSession; }
    bool hasBackendSession() const override { return backendSession; }
    QCoro::Task<bool> registerConnection(QString city, QString countryName, QString realIp, qint64 serverId,
                                         QString serverName) override {
        registrations.append({city, countryName, realIp, serverId, serverName});
        // The session is active only if the registration was accepted: with answer false the call
        // is still listed in registrations, but no session is left.
        activeSession = answer;
        co_return answer;
    }
    QCoro::Task<bool> disconnect() override {
        ++disconnects;
        // Only when a tunnel is linked; e.g. [1] means one shutDown had run before the first
        // disconnect, and [0] means the disconnect came first.
        if (tunnel)
            shutDownsAtDisconnect << tunnel->shutDowns;
        activeSession = false;
        co_return true;
    }
    void abandonRegistrations() override { ++abandons; }
    int abandons = 0;
    // The tunnel's close steps run so far, at each disconnect: they tell the order.
    const FakeTunnel *tunnel = nullptr;
    QList<int> shutDownsAtDisconnect;
};

class FakeAccount : public VpnAccount {
public:
    std::optional<Snapshot> user;
    int deductions = 0;
    int refunds = 0;
    bool saving = false;

    std::optional<Snapshot> currentUser() const override { return user; }
    QCoro::Task<std::optional<Deduction>> deductCoins(qint64 amount) override {
        // Refuses with no user, with too few coins or while saving, leaving the balance and the
        // count untouched: with 30 coins, a deduction of 50 gives none.
        if (!user || user->rewardedCoins < amount || saving)
            co_return std::nullopt;
        ++deductions;
        user->rewardedCoins -= amount;
        co_return Deduction{amount, 1};
    }
    QCoro::Task<> refundCoins(Deduction deduction) override {
        // Every refund is counted, but coins come back only when a user is set, by the deducted
        // amount.
        ++refunds;
        if (user)
            user->rewardedCoins += deduction.amount;
        co_return;
    }
};

// A selection held in memory, for a connection with no server list around it.
class HeldServerSelection : public VpnServerSelection {
public:
    std::optional<VpnServer> server;
    std::optional<VpnServer> selectedServer() const override { return server; }
    void setSelectedServer(std::optional<VpnServer> selected) override { server = std::move(selected); }
};

class FakeVpnEnvironment : public VpnEnvironment {
public:
    // The link is a pointer into this same object, so the tracking fake reads the shutdown count
    // of this environment's tunnel.
    FakeVpnEnvironment() { trackingFake.tunnel = &tunnelFake; }
    FakeTunnel tunnelFake;
    FakeTracking trackingFake;
    FakeAccount accountFake;
    bool tunnelRegistered = true;
    bool initialSelection = false;

    // With tunnelRegistered false, tunnel() gives null until ensureTunnel() is called; from then
    // on both return the same fake.
    VpnTunnel *tunnel() override { return tunnelRegistered ? &tunnelFake : nullptr; }
    VpnTunnel *ensureTunnel() override {
        tunnelRegistered = true;
        return &tunnelFake;
    }
    VpnTracking *tracking() override { return &trackingFake; }
    VpnAccount *account() override { return &accountFake; }
    bool isInitialServerSelection() override { return initialSelection; }
    // The registered NetworkController, as in production.
    VpnNetwork *network() override { return networkLookup.find(); }
    // The registered ServerController's, as in production; without one, a held selection.
    VpnServerSelection *selection() override {
        VpnServerSelection *registered = serverSelection.find();
        return registered ? registered : &heldSelection;
    }
    HeldServerSelection heldSelection;

private:
    LocatorVpnNetwork networkLookup;
    LocatorServerSelection serverSelection;
};

// Get-NetAdapter around a fake tunnel: its adapter is up while the tunnel reports connected;
// otherwise nothing matches, and Get-NetAdapter fails as it does on Windows.
inline void answerAdapterQueries(FakeCommandRunner &runner, const FakeTunnel &tunnel) {
    runner.on(QStringLiteral("Get-NetAdapter"), CommandResult{1, {}, QStringLiteral("No MSFT_NetAdapter objects found")});
    // The predicate reads tunnel.connected at each call rather than when the rule is added, so the
    // answer follows the tunnel as it connects and disconnects; the tunnel is captured by
    // reference and must outlive the runner's use of this rule.
    runner.on([&tunnel](const FakeCommandRunner::Call &call) {
        return tunnel.connected && call.line().contains(QLatin1String("Get-NetAdapter"));
    }, CommandResult{0, QStringLiteral("Name Status\r\nHalvoVPN-Tun-1700000000000 Up\r\n"), {}});
}
