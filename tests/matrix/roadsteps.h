#pragma once

// What the failure matrix and the storm share: the user's steps on a client run, the machine
// as the user has it, and the check that the machine is as the user found it.
#include "app/connection/killswitch/killswitchstate.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/connection/vpncontroller.h"
#include "support/backendfixture.h"
#include "support/clientrun.h"
#include "support/hangreport.h"
#include "support/machinedifference.h"
#include "support/networktesting.h"
#include "support/serverfixtures.h"
#include "support/simulatedclient.h"
#include "support/simulateddrive.h"
#include "support/simulatedmachine.h"

#include <QDir>
#include <QRegularExpression>
#include <csignal>

namespace RoadSteps {

using namespace std::chrono_literals;

inline constexpr milliseconds kStep{250};
// Long enough for start-up's adoption and a registration's settle delay.
inline constexpr milliseconds kSettle{3000};

inline QString link() {
    return ServerFixtures::shareLink(QByteArray(R"({"ps":"Frankfurt 1","add":"203.0.113.10","port":"443",)"
                                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"ws","tls":"tls"})"));
}

inline std::unique_ptr<ClientRun> newRun(BackendFixture &world, bool killSwitch) {
    return std::make_unique<ClientRun>(world.deviceIds.get(),
                                       ServerFixtures::frankfurt(QStringLiteral("7"), link()).forConnection(), killSwitch);
}

inline bool transitional(VpnStatus status) {
    return status == VpnStatus::Connecting || status == VpnStatus::Establishing || status == VpnStatus::Disconnecting;
}

// Starts task; the flag turns true once it has ended.
inline std::shared_ptr<bool> launch(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    }(std::move(task), done);
    return done;
}

inline bool runToEnd(ManualClock &clock, QCoro::Task<> task) {
    const std::shared_ptr<bool> done = launch(std::move(task));
    return runUntil(clock, [&] { return *done; }, kStep);
}

inline QCoro::Task<> untilDisconnected(ClientRun &run) {
    for (int check = 0; check < 400 && run.vpn() && !run.ended() && run.vpn()->status() != VpnStatus::Disconnected; ++check)
        co_await Clock::current().sleep(500ms);
}

inline void signalSingBox(SimulatedMachine &machine, int signal) {
    for (const QJsonValue &process : machine.state().value("processes").toArray())
        if (const qint64 pid = process.toObject().value("pid").toInteger(); pid > 0)
            ::kill(pid_t(pid), signal);
}

// The tunnel's adapter vanishes while sing-box runs on, as when Windows resets its network.
// Windows takes an adapter's routes away with it: those through the tunnel's gateway go too.
inline void removeTunnelAdapter(SimulatedMachine &machine) {
    machine.update([](QJsonObject &state) {
        QJsonArray adapters;
        for (const QJsonValue &adapter : state.value("adapters").toArray())
            if (!adapter.toObject().value("name").toString().startsWith(QLatin1String("HalvoVPN-Tun")))
                adapters.append(adapter);
        state.insert("adapters", adapters);
        QJsonArray routes;
        for (const QJsonValue &route : state.value("routes").toArray())
            if (route.toObject().value("gateway").toString() != QLatin1String("172.19.0.1"))
                routes.append(route);
        state.insert("routes", routes);
    });
}

inline bool tunnelUp(const QJsonObject &state) {
    for (const QJsonValue &adapter : state.value("adapters").toArray())
        if (adapter.toObject().value("name").toString().startsWith(QLatin1String("HalvoVPN-Tun")) &&
            adapter.toObject().value("up").toBool())
            return true;
    return false;
}

// The user goes on: a transition ends, a connection is disconnected, the client quits.
inline void goOn(ManualClock &clock, ClientRun &run) {
    if (!run.ended() && run.vpn()) {
        runUntil(clock, [&] { return !run.vpn() || !transitional(run.vpn()->status()); }, kStep);
        if (run.vpn() && run.vpn()->status() == VpnStatus::Connected)
            runToEnd(clock, run.vpn()->disconnect());
    }
    runToEnd(clock, run.quit());
    settleInFlight();
}

// The machine as the user has it (Ethernet with a static pair unless ethernetDhcp, Wi-Fi with
// its DNS, the firewall profiles' outbound actions), with the clean record of an earlier run:
// the first state, as comparableMachine gives it.
inline QJsonObject userMachine(SimulatedMachine &machine, const QStringList &wifiDns, const QJsonObject &outbound,
                               bool ethernetDhcp = false) {
    leaveCleanTunnelRecord(machine);
    machine.setUsersDns(wifiDns);
    if (ethernetDhcp)
        machine.setDns(QStringLiteral("Ethernet"), {});
    machine.setOutboundActions(outbound);
    return comparableMachine(machine.state());
}

// What differs from the first state once the client has ended: the machine (an ended sing-box
// takes its adapter along on its own time), the tunnel's configuration files in the temporary
// folder, the kill switch's state file. A wait that gave up (HangReport) is named instead.
inline QStringList leftBehind(const QJsonObject &first, SimulatedMachine &machine, const HangReport::Watch &hangs) {
    QStringList problems;
    QStringList difference;
    const auto settled = [&] {
        difference = machineDifference(first, comparableMachine(machine.state()));
        return difference.filter(QRegularExpression(QStringLiteral("^adapter HalvoVPN-Tun|^processes"))).isEmpty();
    };
    if (const std::optional<QString> stuck = hangs.stuck())
        problems << *stuck;
    else
        (void)QTest::qWaitFor(settled, 20000);
    problems << difference;
    const QString temp = Platform::folders().tempDir();
    for (const QString &file : QDir(temp).entryList({QStringLiteral("halvovpn_tun_*.json")}, QDir::Files))
        problems << QStringLiteral("the configuration file %1 is left").arg(file);
    if (KillSwitchState::exists())
        problems << QStringLiteral("the kill switch's state file is left");
    return problems;
}

} // namespace RoadSteps
