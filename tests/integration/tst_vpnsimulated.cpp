// The whole connection on the simulated machine: VpnController with its production
// environment, the real tunnel controller, winsim as the Windows tools, the stand-in
// sing-box and driver. Virtual time runs between the commands of the real child processes.
#include "app/connection/killswitchsetting.h"
#include "app/startup/wiring/locatorvpnenvironment.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/connection/tunnel/tunroutes.h"
#include "app/connection/tunnel/tunscripts.h"
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "platform/qprocesscommandrunner.h"
#include "support/clientfolders.h"
#include "support/fakevpnenvironment.h"
#include "support/faultycommandrunner.h"
#include "support/serverfixtures.h"
#include "support/simulateddrive.h"
#include "support/simulatedclient.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace {
const QString kServerIp = QStringLiteral("203.0.113.10");

QString link(const QByteArray &id = "b831381d-6324-4d53-ad4f-8cda48b30811") {
    const QByteArray json = R"({"ps":"Frankfurt 1","add":"203.0.113.10","port":"443","id":")" + id +
                            R"(","net":"ws","tls":"tls"})";
    return ServerFixtures::shareLink(json);
}

QuickServer server(const QString &config) { return ServerFixtures::frankfurt(QStringLiteral("7"), config); }

// Time runs in small steps whenever no command is in flight, pending delays or not.
template <class Done> bool drive(ManualClock &clock, Done done) { return driveWhileIdle(clock, done, -1, milliseconds(50)); }

void run(ManualClock &clock, QCoro::Task<> task) { QVERIFY(runWhileIdle(clock, std::move(task), -1, milliseconds(50))); }

// Starts task; done turns true when it has ended.
void start(QCoro::Task<> task, bool &done) {
    [](QCoro::Task<> t, bool &out) -> QCoro::Task<> {
        co_await std::move(t);
        out = true;
    }(std::move(task), done);
}

// When the setting is switched off, relative to the block.
enum class SwitchedOff { WhileConnecting, AfterTheTunnelDropped, WhileSwitchingOn };
} // namespace

Q_DECLARE_METATYPE(SwitchedOff)

class TestVpnSimulated : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedMachine> _machine;
    std::unique_ptr<QTemporaryDir> _root;
    std::unique_ptr<FixedFolders> _folders;
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<RecordingViews> _views;
    std::unique_ptr<VpnController> _vpn;

    QString outbound(const QString &profile) const {
        return _machine->outboundActions().value(profile).toString();
    }
    int prefixedRules() const { return _machine->firewallRulesStartingWith(QStringLiteral("HalvoVPN_")); }
    bool tunnelAdapterUp() const {
        for (const QJsonObject &adapter : _machine->adaptersStartingWith(QStringLiteral("HalvoVPN-Tun")))
            if (adapter.value("up").toBool())
                return true;
        return false;
    }
    void expectClean() {
        QCOMPARE(_vpn->status(), VpnStatus::Disconnected);
        QVERIFY(!_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 0);
        QCOMPARE(outbound("Domain"), QStringLiteral("Block"));
        QCOMPARE(outbound("Private"), QStringLiteral("Allow"));
        QCOMPARE(outbound("Public"), QStringLiteral("NotConfigured"));
        QVERIFY(!_machine->hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(!_machine->hasRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0")));
        QTRY_VERIFY_WITH_TIMEOUT(!tunnelAdapterUp(), kHangLimitMs);
    }

    // What an earlier run left up: sing-box with its adapter and the half-default routes into it.
    void leaveTunnelUp() { leaveSingBoxRunning(*_machine); }

    // The machine as the user keeps it, with their own DNS (1.1.1.1 on Wi-Fi, a static pair on
    // Ethernet) and a clean record: what the roads that start from it end in.
    QJsonObject usersOwnMachine() {
        leaveCleanTunnelRecord(*_machine);
        _machine->setUsersDns({QStringLiteral("1.1.1.1")});
        return comparableMachine(_machine->state());
    }

    // The key of sing-box's start.
    QString singBoxKey() const {
        const QString temp = _folders->tempDir();
        return FaultyCommandRunner::keyOf(temp, WindowsTunController::singBoxPath(),
                                          {QStringLiteral("run"), QStringLiteral("-c"), temp + QStringLiteral("/halvovpn_tun_10000.json")});
    }

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        _machine = std::make_unique<SimulatedMachine>();
        _machine->setRegistryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"), QStringLiteral("DWORD"), 0);
        _machine->setOutboundActions(mixedOutboundActions());
        _root = std::make_unique<QTemporaryDir>();
        _folders = std::make_unique<FixedFolders>(_root->path());
        QDir().mkpath(_folders->executableDir());
        QDir().mkpath(_folders->documentsDir());
        ClientFolders::placeStandinComponents(*_folders);
        Platform::setFolders(_folders.get());
        _clock = std::make_unique<ManualClock>();
        Clock::setCurrent(_clock.get());
        _views = std::make_unique<RecordingViews>();
        AppViews::setCurrent(_views.get());
        auto *tunnel = ServiceLocator::instance().put<WindowsTunController>(new WindowsTunController);
        QVERIFY(drive(*_clock, [tunnel] { return tunnel->isServiceReady(); }));
        _vpn = std::make_unique<VpnController>(std::make_unique<LocatorVpnEnvironment>(std::make_unique<HeldServerSelection>()));
        _vpn->setKillSwitchEnabled(true);
    }

    void cleanup() {
        _vpn.reset();
        if (auto *tunnel = ServiceLocator::instance().tryFind<WindowsTunController>())
            run(*_clock, tunnel->disconnectTunVPN());
        ServiceLocator::instance().remove<WindowsTunController>();
        // The tunnel's close runs its last commands after the object is gone: let them end
        // before the simulated machine goes, or they would land on the next test's machine.
        QTRY_VERIFY_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight() == 0, 60000);
        AppViews::setCurrent(nullptr);
        Platform::setFolders(nullptr);
        Clock::setCurrent(nullptr);
        _machine.reset();
    }

    void connectsBehindTheKillSwitchAndTakesEverythingDown() {
        _vpn->setSelectedServer(server(link()).forConnection());
        run(*_clock, _vpn->connect());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QVERIFY(_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 9);
        for (const QString &profile : QStringList{"Domain", "Private", "Public"})
            QCOMPARE(outbound(profile), QStringLiteral("Block"));
        QVERIFY(_machine->hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(tunnelAdapterUp());

        run(*_clock, _vpn->disconnect());
        expectClean();
    }

    // A user's own DNS, 1.1.1.1 on Wi-Fi (the tunnel's resolver too) and a static pair on
    // Ethernet, survives a connection and its disconnect, then a connection whose sing-box
    // ends, the poll that finds it gone, and the next connection and its disconnect: the
    // machine is as the user had it after each.
    void theUsersOwnDnsSurvivesEveryRoad() {
        _vpn->setKillSwitchEnabled(false);
        const QJsonObject before = usersOwnMachine();
        _vpn->setSelectedServer(server(link()).forConnection());
        const auto connectAndDisconnect = [&] {
            run(*_clock, _vpn->connect());
            QCOMPARE(_vpn->status(), VpnStatus::Connected);
            QCOMPARE(_machine->dns(QStringLiteral("Ethernet")), QJsonValue(QJsonArray{QStringLiteral("1.1.1.1")}));
            run(*_clock, _vpn->disconnect());
            QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_machine->state()), before, kHangLimitMs);
        };
        connectAndDisconnect();
        if (QTest::currentTestFailed())
            return;

        run(*_clock, _vpn->connect());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        const QJsonArray processes = _machine->state().value("processes").toArray();
        QCOMPARE(processes.size(), 1);
        QCOMPARE(::kill(pid_t(processes.at(0).toObject().value("pid").toInteger()), SIGTERM), 0);
        QVERIFY(drive(*_clock, [this] { return _vpn->status() == VpnStatus::Disconnected; }));
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_machine->state()), before, kHangLimitMs);

        connectAndDisconnect();
    }

    // A sing-box an earlier run left running, on the road start-up takes: the clean-up,
    // then the tunnel controller's start-up check, then the adoption. With its record the
    // clean-up puts everything back and takes its routes away, so it is only ended; with its
    // routes in place and nothing recorded it is adopted, and its disconnect deletes the
    // routes and ends sing-box but leaves the DNS alone. Either way the machine ends as the
    // user had it, their own DNS included.
    void aTunnelLeftUpIsAdoptedOnTheRoadOfStartUp_data() {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded: put back at start-up, not adopted") << true;
        QTest::newRow("routes in place, nothing recorded: adopted") << false;
    }
    void aTunnelLeftUpIsAdoptedOnTheRoadOfStartUp() {
        QFETCH(bool, recorded);
        // This start registers its tunnel controller after the clean-up.
        ServiceLocator::instance().remove<WindowsTunController>();
        QTRY_VERIFY_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight() == 0, kHangLimitMs);
        _machine->update([](QJsonObject &state) { state.remove("log"); });
        const QJsonObject before = usersOwnMachine();
        // What the earlier run left: sing-box's adapter and the half-default routes into it;
        // with its record also the host route to its server and the tunnel's DNS.
        leaveTunnelUp();
        if (recorded) {
            _machine->addRoute(kServerIp, QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.1"));
            _machine->setDns(QStringLiteral("Ethernet"), {QStringLiteral("1.1.1.1")});
            const auto written = runWhileIdle(*_clock, TunRoutes::writeRegistry(1, QStringList{kServerIp}, TunDns::parse(QStringLiteral("Wi-Fi=1.1.1.1|Ethernet=192.168.1.53,9.9.9.9"))), -1);
            QCOMPARE(written, std::optional<bool>(true));
        }

        run(*_clock, WindowsNetworkCleanup::cleanupOrphanedRoutes());
        auto *tunnel = ServiceLocator::instance().put<WindowsTunController>(new WindowsTunController);
        QVERIFY(drive(*_clock, [tunnel] { return tunnel->isServiceReady(); }));
        const qint64 start = _clock->elapsedMs();
        _vpn->onInit();
        drive(*_clock, [&] { return _clock->elapsedMs() > start + 3000; });
        QCOMPARE(_vpn->status(), recorded ? VpnStatus::Disconnected : VpnStatus::Connected);
        QCOMPARE(_vpn->isStatusPolling(), !recorded);
        QCOMPARE(_machine->commandLines().contains(QStringLiteral("taskkill /f /im sing-box.exe")), recorded);
        if (!recorded)
            run(*_clock, _vpn->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_machine->state()), before, kHangLimitMs);
    }

    // The adoption of a tunnel left up is still reading its record when the user connects,
    // and sing-box refuses to run: the connect waits for the adoption, then its failure gives
    // back what the adoption took over. Nothing is left routed into the dead tunnel.
    void aConnectDuringTheAdoptionGivesBackWhatTheAdoptionTookOver() {
        _vpn->setKillSwitchEnabled(false);
        const QJsonObject before = usersOwnMachine();
        leaveTunnelUp();
        InstalledFaults faults(_folders->tempDir());
        faults.runner.inject(FaultyCommandRunner::powerShellKey(TunScripts::recordRead()), FaultyCommandRunner::Fault::Held);
        faults.runner.inject(singBoxKey(), FaultyCommandRunner::Fault::ExitsWithError);
        _vpn->setSelectedServer(server(link()).forConnection());
        _vpn->onInit();
        QVERIFY(drive(*_clock, [&] { return faults.runner.heldCount() == 1; }));

        bool connected = false;
        start(_vpn->connect(), connected);
        // Long enough for the refused start to fail and take itself down, had it not waited.
        const qint64 connecting = _clock->elapsedMs();
        QVERIFY(drive(*_clock, [&] { return connected || _clock->elapsedMs() > connecting + 5000; }));
        faults.runner.release();
        QVERIFY(drive(*_clock, [&] { return connected; }));
        QCOMPARE(_vpn->status(), VpnStatus::Disconnected);
        QVERIFY(!_vpn->isStatusPolling());
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_machine->state()), before, kHangLimitMs);
    }

    // A sing-box an earlier run left up with its routes, and start-up cannot tell (the adapter
    // query or the route table fails): it is not adopted. When every tool works again, the
    // take-down that ends it (the user's disconnect, or the client's end) takes the routes
    // into its tunnel along, though no record names them.
    void aTunnelLeftUpThatStartUpCannotAdoptGoesWithItsRoutes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("quit");
        const QString adapters = FaultyCommandRunner::powerShellKey(
            QStringLiteral("Get-NetAdapter -Name \"*HalvoVPN-Tun*\" | Select-Object -Property Name, Status"));
        const int cannotStart = int(FaultyCommandRunner::Fault::CannotStart);
        const int exitsWithError = int(FaultyCommandRunner::Fault::ExitsWithError);
        QTest::newRow("adapter query cannot start, disconnect") << adapters << cannotStart << false;
        QTest::newRow("adapter query cannot start, quit") << adapters << cannotStart << true;
        QTest::newRow("route table exits with an error, disconnect") << QStringLiteral("route print") << exitsWithError << false;
        QTest::newRow("route table cannot start, quit") << QStringLiteral("route print") << cannotStart << true;
    }
    void aTunnelLeftUpThatStartUpCannotAdoptGoesWithItsRoutes() {
        QFETCH(QString, command);
        QFETCH(int, fault);
        QFETCH(bool, quit);
        _vpn->setKillSwitchEnabled(false);
        const QJsonObject before = usersOwnMachine();
        leaveTunnelUp();
        InstalledFaults faults(_folders->tempDir());
        faults.runner.inject(command, FaultyCommandRunner::Fault(fault));
        _vpn->onInit();
        const qint64 start = _clock->elapsedMs();
        drive(*_clock, [&] { return _clock->elapsedMs() > start + 3000; });
        QCOMPARE(_vpn->status(), VpnStatus::Disconnected);
        // Still up, it is no leftover of this start: the next one can take it over.
        QVERIFY(tunnelAdapterUp());

        faults.runner.heal();
        auto *tunnel = ServiceLocator::instance().find<WindowsTunController>();
        if (quit)
            run(*_clock, tunnel->shutDown());
        else
            run(*_clock, _vpn->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_machine->state()), before, kHangLimitMs);
    }

    // sing-box ends after the tunnel came up and before the first check of the establishment
    // wait: the connect fails at once, as when the wait gives up, and the machine is as before.
    void singBoxEndingDuringTheEstablishmentWaitFailsTheConnectAtOnce() {
        _vpn->setKillSwitchEnabled(false);
        _vpn->onInit();
        leaveCleanTunnelRecord(*_machine);
        const QJsonObject before = comparableMachine(_machine->state());
        _vpn->setSelectedServer(server(link()).forConnection());
        bool connected = false;
        start(_vpn->connect(), connected);
        QVERIFY(drive(*_clock, [&] { return _vpn->status() == VpnStatus::Establishing; }));
        const qint64 establishing = _clock->elapsedMs();
        const QJsonArray processes = _machine->state().value("processes").toArray();
        QCOMPARE(processes.size(), 1);
        QCOMPARE(::kill(pid_t(processes.at(0).toObject().value("pid").toInteger()), SIGUSR1), 0);
        auto *tunnel = ServiceLocator::instance().find<WindowsTunController>();
        QTRY_VERIFY_WITH_TIMEOUT(tunnel->connectionStatus() != TunConnectionStatus::Connected, kHangLimitMs);

        QVERIFY(drive(*_clock, [&] { return _views->find(QStringLiteral("Connection Failed")) != nullptr; }));
        // On the manual clock, before the wait's first check (2 s after establishing began).
        constexpr qint64 firstCheckMs = 2000;
        const qint64 waitedMs = _clock->elapsedMs() - establishing;
        QVERIFY2(waitedMs < firstCheckMs, qPrintable(QString::number(waitedMs)));
        QCOMPARE(_vpn->status(), VpnStatus::Disconnected);
        QVERIFY(drive(*_clock, [&] { return connected; }));
        QCOMPARE(_views->textOf(QStringLiteral("Connection Failed")),
                 QStringLiteral("The VPN tunnel could not be established. Please try again or select another server."));
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_machine->state()), before, kHangLimitMs);
    }

    void failuresLeaveTheMachineClean_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("text");
        QTest::newRow("tunnel refused") << true << link("") << "Exception: Windows TUN VPN error: Exception: TUN VPN connection failed - controller returned false";
        QTest::newRow("not administrator") << false << link()
                                           << "Exception: Windows TUN VPN error: Exception: Administrator privileges required for "
                                              "Windows kill switch. Please run the app as Administrator.";
        QTest::newRow("empty configuration") << true << QString() << "Invalid server configuration. Please select another server.";
    }

    void failuresLeaveTheMachineClean() {
        QFETCH(bool, admin);
        QFETCH(QString, config);
        QFETCH(QString, text);
        _machine->setAdmin(admin);
        _vpn->setSelectedServer(server(config).forConnection());
        run(*_clock, _vpn->connect());
        QCOMPARE(_views->textOf(QStringLiteral("Connection Failed")), text);
        expectClean();
    }

    // The settings switch while connected: on puts the block on this connection at once, off
    // lifts it and gives every profile its own outbound action back.
    void killSwitchSwitchedWhileConnected() {
        _vpn->setKillSwitchEnabled(false);
        _vpn->setSelectedServer(server(link()).forConnection());
        run(*_clock, _vpn->connect());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QCOMPARE(prefixedRules(), 0);

        run(*_clock, KillSwitchSetting::flip(_vpn.get(), true));
        QVERIFY(_vpn->isKillSwitchEnabled());
        QVERIFY(_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 9);
        for (const QString &profile : QStringList{"Domain", "Private", "Public"})
            QCOMPARE(outbound(profile), QStringLiteral("Block"));
        QCOMPARE(_views->textOf(QStringLiteral("Kill Switch Enabled")),
                 QStringLiteral("Kill Switch activated - All internet traffic blocked except VPN"));

        run(*_clock, KillSwitchSetting::flip(_vpn.get(), false));
        QVERIFY(!_vpn->isKillSwitchEnabled());
        QVERIFY(!_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 0);
        QCOMPARE(_machine->outboundActions(), mixedOutboundActions());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QCOMPARE(_views->textOf(QStringLiteral("Kill Switch Disabled")),
                 QStringLiteral("Internet traffic will NOT be protected if VPN disconnects"));

        run(*_clock, _vpn->disconnect());
        expectClean();
    }

    // Off lifts the block whenever it is in force or on its way: one notice, for the end state.
    void switchingOffLiftsTheBlockWhateverTheState_data() {
        QTest::addColumn<SwitchedOff>("moment");
        QTest::newRow("while connecting, the enable still running") << SwitchedOff::WhileConnecting;
        QTest::newRow("after the poll found the tunnel gone") << SwitchedOff::AfterTheTunnelDropped;
        QTest::newRow("while switching on, the enable still running") << SwitchedOff::WhileSwitchingOn;
    }

    void switchingOffLiftsTheBlockWhateverTheState() {
        QFETCH(SwitchedOff, moment);
        const QString connectivityTest = QStringLiteral("powershell Test-NetConnection");
        _vpn->setKillSwitchEnabled(moment != SwitchedOff::WhileSwitchingOn);
        _vpn->setSelectedServer(server(link()).forConnection());
        bool connected = false;
        bool switchedOn = moment != SwitchedOff::WhileSwitchingOn;
        bool switchedOff = false;
        if (moment == SwitchedOff::WhileConnecting) {
            _machine->hold(connectivityTest);
            start(_vpn->connect(), connected);
            QTRY_VERIFY_WITH_TIMEOUT(!_machine->heldLines().isEmpty(), 20000);
            QCOMPARE(_vpn->status(), VpnStatus::Connecting);
        } else {
            run(*_clock, _vpn->connect());
            connected = true;
        }
        if (moment == SwitchedOff::AfterTheTunnelDropped) {
            QVERIFY(_vpn->isKillSwitchActive());
            _vpn->setStatus(VpnStatus::Disconnected); // what the 30 s poll sets
        }
        if (moment == SwitchedOff::WhileSwitchingOn) {
            _machine->hold(connectivityTest);
            start(KillSwitchSetting::flip(_vpn.get(), true), switchedOn);
            QTRY_VERIFY_WITH_TIMEOUT(!_machine->heldLines().isEmpty(), 20000);
        }
        start(KillSwitchSetting::flip(_vpn.get(), false), switchedOff);
        _machine->release(connectivityTest);
        QVERIFY(drive(*_clock, [&] { return connected && switchedOn && switchedOff; }));

        QVERIFY(!_vpn->isKillSwitchEnabled());
        QVERIFY(!_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 0);
        QCOMPARE(_machine->outboundActions(), mixedOutboundActions());
        QCOMPARE(_views->titles(), QStringList{QStringLiteral("Kill Switch Disabled")});
        run(*_clock, _vpn->disconnect());
        expectClean();
    }

    // A lift that fails says so; the switch shows on again and the next disconnect lifts it.
    void aFailedLiftIsReportedAndTheNextDisconnectLiftsTheBlock() {
        _vpn->setSelectedServer(server(link()).forConnection());
        run(*_clock, _vpn->connect());
        QVERIFY(_vpn->isKillSwitchActive());
        const QString profileChange = QStringLiteral("powershell Set-NetFirewallProfile");
        _machine->hold(profileChange);
        bool switchedOff = false;
        start(KillSwitchSetting::flip(_vpn.get(), false), switchedOff);
        QTRY_VERIFY_WITH_TIMEOUT(!_machine->heldLines().isEmpty(), 20000);
        QVERIFY(!_vpn->isKillSwitchEnabled());
        _machine->endHeldCommands();
        QVERIFY(drive(*_clock, [&] { return switchedOff; }));

        QVERIFY(_vpn->isKillSwitchEnabled());
        QVERIFY(_vpn->isKillSwitchActive());
        QCOMPARE(_views->titles(), QStringList{QStringLiteral("Kill Switch")});
        QCOMPARE(_views->textOf(QStringLiteral("Kill Switch")), QStringLiteral("Could not restore internet access. Please try again."));
        QCOMPARE(_views->find(QStringLiteral("Kill Switch"))->background, NoticeColors::error);
        run(*_clock, _vpn->disconnect());
        expectClean();
    }

    void killSwitchThatCannotBeAppliedReturnsToOff() {
        _vpn->setKillSwitchEnabled(false);
        _vpn->setSelectedServer(server(link()).forConnection());
        run(*_clock, _vpn->connect());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        _machine->setAdmin(false);
        run(*_clock, KillSwitchSetting::flip(_vpn.get(), true));
        QVERIFY(!_vpn->isKillSwitchEnabled());
        QVERIFY(!_vpn->isKillSwitchActive());
        QCOMPARE(_views->titles(), QStringList{QStringLiteral("Kill Switch Failed")});
        QCOMPARE(prefixedRules(), 0);
        QCOMPARE(_machine->outboundActions(), mixedOutboundActions());
        _machine->setAdmin(true);
        run(*_clock, _vpn->disconnect());
        expectClean();
    }

    void killSwitchNeedsAConnection() {
        _vpn->setKillSwitchEnabled(false);
        run(*_clock, KillSwitchSetting::flip(_vpn.get(), true));
        QVERIFY(!_vpn->isKillSwitchEnabled());
        QCOMPARE(_views->titles(), QStringList{QStringLiteral("VPN Required")});
        QCOMPARE(_views->textOf(QStringLiteral("VPN Required")), QStringLiteral("Please connect to VPN before enabling Kill Switch"));
        QCOMPARE(prefixedRules(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVpnSimulated)
#include "tst_vpnsimulated.moc"
