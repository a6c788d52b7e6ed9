// The connection's failure table end to end: VpnController with its production environment,
// connection tracking against the stand-in backend, the real tunnel controller and kill
// switch on the simulated machine. Every failure ends disconnected with its notice, the
// tunnel down, the kill switch lifted to the exact earlier policy and nothing registered.
#include "app/startup/wiring/locatorvpnenvironment.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/servicelocator.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/connection/tunnel/tunscripts.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/backendfixture.h"
#include "support/recordingviews.h"
#include "support/clientfolders.h"
#include "support/fakevpnenvironment.h"
#include "support/serverfixtures.h"
#include "support/simulatedclient.h"
#include "support/simulateddrive.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QDir>
#include <QFile>
#include <csignal>

namespace {

const QString kServerIp = QStringLiteral("203.0.113.10");
const QString kRegister = QStringLiteral("/custom/v1/connection/register");
const QString kDisconnect = QStringLiteral("/custom/v1/connection/disconnect");
const QString kHeartbeat = QStringLiteral("/custom/v1/connection/heartbeat");

// What a connection changes on the machine and must give back: routes, adapters with their
// DNS, the registry record and the processes (the firewall is the kill switch's).
QJsonObject networkOf(const QJsonObject &state) {
    QJsonObject network = comparableMachine(state);
    network.remove("firewall");
    network.remove("admin");
    return network;
}

QString link(const QByteArray &id = "b831381d-6324-4d53-ad4f-8cda48b30811") {
    const QByteArray json = R"({"ps":"Frankfurt 1","add":"203.0.113.10","port":"443","id":")" + id +
                            R"(","net":"ws","tls":"tls"})";
    return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64());
}

QuickServer server(const QString &config) { return ServerFixtures::frankfurt(QStringLiteral("7"), config); }

// When the user takes the connection down, relative to its registration.
enum class DisconnectedAt { SettleWait, Request, AfterRegistration };

} // namespace

Q_DECLARE_METATYPE(DisconnectedAt)

class VpnFailuresBackendTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> _world;
    std::unique_ptr<SimulatedMachine> _machine;
    std::unique_ptr<RecordingViews> _views;
    ApiService *_api = nullptr;
    ConnectionTrackingService *_tracking = nullptr;
    std::unique_ptr<VpnController> _vpn;

    void run(QCoro::Task<> task) { QVERIFY(runWhileIdle(_world->clock, std::move(task))); }

    int prefixedRules() const { return _machine->firewallRulesStartingWith(QStringLiteral("HalvoVPN_")); }
    bool tunnelAdapterPresent() const { return !_machine->adaptersStartingWith(QStringLiteral("HalvoVPN-Tun")).isEmpty(); }
    void expectDownAndLifted() {
        QCOMPARE(_vpn->status(), VpnStatus::Disconnected);
        QVERIFY(!_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 0);
        QCOMPARE(_machine->outboundActions(), mixedOutboundActions());
        QVERIFY(!_machine->hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(!_machine->hasRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(!_machine->hasRoute(kServerIp, QStringLiteral("255.255.255.255")));
        QTRY_VERIFY_WITH_TIMEOUT(!tunnelAdapterPresent(), 20000);
    }

    // The backend's own view of this account: no connection left open, no heartbeat on its way.
    void expectNoBackendSession() {
        QVERIFY(!_tracking->hasActiveSession());
        QVERIFY(!_tracking->isHeartbeatRunning());
        const auto open = runWhileIdle(_world->clock, _tracking->getActiveConnections());
        QVERIFY(open);
        QCOMPARE(open->size(), 0);
    }

private slots:
    void init() {
        _world = std::make_unique<BackendFixture>();
        QVERIFY(_world->backend.isRunning());
        _world->signIn(QStringLiteral("member"));
        _machine = std::make_unique<SimulatedMachine>();
        leaveCleanTunnelRecord(*_machine);
        _machine->setOutboundActions(mixedOutboundActions());
        // The stores' folders are the client's: sing-box and the driver go next to its executable.
        QDir().mkpath(Platform::folders().executableDir());
        QDir().mkpath(Platform::folders().documentsDir());
        ClientFolders::placeStandinComponents(Platform::folders());
        _views = std::make_unique<RecordingViews>();
        _api = ServiceLocator::instance().put<ApiService>(new ApiService);
        _tracking = ServiceLocator::instance().put<ConnectionTrackingService>(new ConnectionTrackingService(_world->deviceIds.get()));
        auto *tunnel = ServiceLocator::instance().put<WindowsTunController>(new WindowsTunController);
        QVERIFY(driveWhileIdle(_world->clock, [tunnel] { return tunnel->isServiceReady(); }));
        _vpn = std::make_unique<VpnController>(std::make_unique<LocatorVpnEnvironment>(std::make_unique<HeldServerSelection>()));
        _vpn->setKillSwitchEnabled(true);
        _world->backend.reset();
    }

    void cleanup() {
        _vpn.reset();
        if (auto *tunnel = ServiceLocator::instance().tryFind<WindowsTunController>())
            run(tunnel->disconnectTunVPN());
        ServiceLocator::instance().remove<WindowsTunController>();
        ServiceLocator::instance().remove<ConnectionTrackingService>();
        ServiceLocator::instance().remove<ApiService>();
        // The tunnel's close runs its last commands after the object is gone.
        QTRY_VERIFY_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight() == 0 && HttpClient::requestsInFlight() == 0, 60000);
        _views.reset();
        _machine.reset();
        _world.reset();
    }

    // The counterpart of the table: the same world connects, registers and takes it all down.
    void aConnectionRegistersAndItsDisconnectLeavesNothing() {
        _vpn->setSelectedServer(server(link()).forConnection());
        run(_vpn->toggleConnection());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QVERIFY(_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 9);
        QVERIFY(driveWhileIdle(_world->clock, [&] { return _tracking->hasActiveSession(); }, 1));
        QCOMPARE(_world->backend.requests(kRegister).size(), 1);

        run(_vpn->toggleConnection());
        expectDownAndLifted();
        QVERIFY(driveWhileIdle(_world->clock, [&] { return !_tracking->hasActiveSession(); }, 1));
        QCOMPARE(_world->backend.requests(kDisconnect).size(), 1);
    }

    // sing-box ends while connected (its adapter goes with it), however it ends: one poll
    // takes the tunnel down as a disconnect would, but for the block, and gives the machine
    // back as it was, the user's own DNS included; so does the next connection's disconnect.
    void aDroppedTunnelLeavesTheMachineAsFound_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("sing-box exits with 0") << int(SIGTERM) << false;
        QTest::newRow("sing-box exits with 1") << int(SIGUSR1) << false;
        QTest::newRow("exits with 0, kill switch on") << int(SIGTERM) << true;
        QTest::newRow("exits with 1, kill switch on") << int(SIGUSR1) << true;
    }

    void aDroppedTunnelLeavesTheMachineAsFound() {
        QFETCH(int, signal);
        QFETCH(bool, killSwitch);
        _machine->setUsersDns();
        const QJsonObject before = networkOf(_machine->state());
        _vpn->setKillSwitchEnabled(killSwitch);
        _vpn->setSelectedServer(server(link()).forConnection());
        run(_vpn->toggleConnection());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QVERIFY(driveWhileIdle(_world->clock, [&] { return _tracking->hasActiveSession(); }, 1));
        QCOMPARE(_machine->dns(QStringLiteral("Ethernet")), QJsonValue(QJsonArray{QStringLiteral("1.1.1.1")}));

        const QJsonArray processes = _machine->state().value("processes").toArray();
        QCOMPARE(processes.size(), 1);
        const qint64 endedAt = _world->clock.elapsedMs();
        QCOMPARE(::kill(pid_t(processes.at(0).toObject().value("pid").toInteger()), signal), 0);
        auto *tunnel = ServiceLocator::instance().find<WindowsTunController>();
        QTRY_COMPARE_WITH_TIMEOUT(tunnel->connectionStatus(), TunConnectionStatus::Error, 20000);
        QVERIFY(driveWhileIdle(_world->clock, [&] { return _vpn->status() == VpnStatus::Disconnected; }, 1));
        QVERIFY(_world->clock.elapsedMs() - endedAt <= 30000 + 1000);
        QTRY_COMPARE_WITH_TIMEOUT(networkOf(_machine->state()), before, 20000);
        expectNoBackendSession();
        QCOMPARE(_vpn->isKillSwitchActive(), killSwitch);
        QCOMPARE(_vpn->isKillSwitchEnabled(), killSwitch);
        QCOMPARE(prefixedRules(), killSwitch ? 9 : 0);
        QCOMPARE(_machine->outboundActions().value("Public").toString(),
                 killSwitch ? QStringLiteral("Block") : QStringLiteral("NotConfigured"));

        run(_vpn->toggleConnection());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QVERIFY(driveWhileIdle(_world->clock, [&] { return _tracking->hasActiveSession(); }, 1));
        run(_vpn->toggleConnection());
        expectDownAndLifted();
        QTRY_COMPARE_WITH_TIMEOUT(networkOf(_machine->state()), before, 20000);
        expectNoBackendSession();
    }

    // A disconnect that comes while the connection is still being registered leaves the backend
    // with no session of it and sends no heartbeat, whenever the registration lands.
    void aDisconnectDuringTheRegistrationLeavesNoSession_data() {
        QTest::addColumn<DisconnectedAt>("moment");
        QTest::newRow("during the settle wait") << DisconnectedAt::SettleWait;
        QTest::newRow("during the request") << DisconnectedAt::Request;
        QTest::newRow("after it") << DisconnectedAt::AfterRegistration;
    }

    void aDisconnectDuringTheRegistrationLeavesNoSession() {
        QFETCH(DisconnectedAt, moment);
        _vpn->setKillSwitchEnabled(false);
        _vpn->setSelectedServer(server(link()).forConnection());
        LogCapture log;
        if (moment == DisconnectedAt::Request)
            _world->backend.delayNext(kRegister, 1500);
        run(_vpn->toggleConnection());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        switch (moment) {
        case DisconnectedAt::SettleWait:
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[CONNECTION_TRACKING] Waiting for backend to settle")), 20000);
            QCOMPARE(_world->backend.requests(kRegister).size(), 0);
            break;
        case DisconnectedAt::Request:
            QVERIFY(driveWhileIdle(_world->clock, [&] { return _world->backend.requests(kRegister).size() == 1; }, 1));
            QVERIFY(!_tracking->hasActiveSession());
            break;
        case DisconnectedAt::AfterRegistration:
            QVERIFY(driveWhileIdle(_world->clock, [&] { return _tracking->hasActiveSession(); }, 1));
            break;
        }
        run(_vpn->toggleConnection());
        expectDownAndLifted();
        // Whatever is still on its way lands, then a minute passes: two heartbeat periods.
        QVERIFY(driveWhileIdle(_world->clock, [&] {
            return HttpClient::requestsInFlight() == 0 && (log.contains(QStringLiteral("[VPN] Registration finished after")) ||
                                                           log.contains(QStringLiteral("[VPN] Connection tracking started")));
        }));
        // One abandoned while it settles is never sent.
        QCOMPARE(_world->backend.requests(kRegister).size(), moment == DisconnectedAt::SettleWait ? 0 : 1);
        _world->clock.advance(std::chrono::seconds(61));
        QTRY_VERIFY_WITH_TIMEOUT(HttpClient::requestsInFlight() == 0, 20000);
        expectNoBackendSession();
        QCOMPARE(_world->backend.requests(kHeartbeat).size(), 0);
        QVERIFY(_views->titles().isEmpty());
    }

    // sing-box dies hard while connected and Windows drops its adapter: the next 30 s poll
    // finds no adapter and takes the tunnel down, its routes and DNS first, so the request
    // that ends the backend session goes out through the network: when the backend receives
    // it, nothing routes into the dead tunnel and the DNS is the user's. The block stays
    // until a disconnect lifts it.
    void theNextPollFindingNoAdapterSetsDisconnected() {
        _machine->setUsersDns();
        const QJsonObject before = networkOf(_machine->state());
        _vpn->setSelectedServer(server(link()).forConnection());
        run(_vpn->toggleConnection());
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QVERIFY(driveWhileIdle(_world->clock, [&] { return _tracking->hasActiveSession(); }, 1));
        const QJsonArray processes = _machine->state().value("processes").toArray();
        QCOMPARE(processes.size(), 1);
        const qint64 pid = processes.at(0).toObject().value("pid").toInteger();
        const qint64 killedAt = _world->clock.elapsedMs();
        _world->backend.holdNext(kDisconnect);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        auto *tunnel = ServiceLocator::instance().find<WindowsTunController>();
        QTRY_COMPARE_WITH_TIMEOUT(tunnel->connectionStatus(), TunConnectionStatus::Error, 20000);

        // Virtual time stops while the held request is in flight.
        QVERIFY(driveWhileIdle(_world->clock, [&] { return _world->backend.requests(kDisconnect).size() == 1; }, 1));
        QVERIFY(_world->clock.elapsedMs() - killedAt <= 30000 + 1000);
        QCOMPARE(networkOf(_machine->state()), before);
        _world->backend.release(kDisconnect);

        QVERIFY(driveWhileIdle(_world->clock, [&] { return _vpn->status() == VpnStatus::Disconnected; }));
        expectNoBackendSession();
        QVERIFY(_vpn->isKillSwitchActive());
        QCOMPARE(prefixedRules(), 9);

        run(_vpn->disconnect());
        expectDownAndLifted();
        QCOMPARE(networkOf(_machine->state()), before);
    }

    // sing-box ends while the connect sets the routes: the connect fails as a tunnel that
    // will not start does, with the machine as before and nothing registered.
    void singBoxEndingDuringTheRouteStepFailsTheConnect() {
        _vpn->setKillSwitchEnabled(false);
        _machine->setUsersDns();
        const QString dnsChange = QStringLiteral("netsh interface ip set dns name=Ethernet source=static");
        _machine->hold(dnsChange);
        const QJsonObject before = networkOf(_machine->state());
        _vpn->setSelectedServer(server(link()).forConnection());
        LogCapture log;
        bool done = false;
        [](VpnController &vpn, bool &out) -> QCoro::Task<> {
            co_await vpn.toggleConnection();
            out = true;
        }(*_vpn, done);
        QVERIFY(driveWhileIdle(_world->clock, [&] { return !_machine->heldLines().isEmpty(); }, 1));
        const QJsonArray processes = _machine->state().value("processes").toArray();
        QCOMPARE(processes.size(), 1);
        QCOMPARE(::kill(pid_t(processes.at(0).toObject().value("pid").toInteger()), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[V2RAY] Process exited with code")), 20000);
        _machine->release(dnsChange);

        QVERIFY(driveWhileIdle(_world->clock, [&] { return done; }));
        QCOMPARE(_views->textOf(QStringLiteral("Connection Failed")),
                 QStringLiteral("Exception: Windows TUN VPN error: Exception: TUN VPN connection failed - controller returned false"));
        QVERIFY2(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: V2Ray process stopped unexpectedly")),
                 qPrintable(log.joined()));
        expectDownAndLifted();
        QTRY_COMPARE_WITH_TIMEOUT(networkOf(_machine->state()), before, 20000);
        QCOMPARE(_world->backend.requests(kRegister).size(), 0);
        expectNoBackendSession();
    }

    void failuresEndDisconnectedWithTheirNotice_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("viaToggle");
        QTest::addColumn<bool>("selectServer");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty configuration")
            << true << false << true << QString() << "Connection Failed"
            << "Invalid server configuration. Please select another server.";
        QTest::newRow("no server") << true << true << false << link() << "No Server Selected"
                                   << "Please select a server from the Quick Servers section first";
        QTest::newRow("tunnel refused")
            << true << true << true << link("") << "Connection Failed"
            << "Exception: Windows TUN VPN error: Exception: TUN VPN connection failed - controller returned false";
        QTest::newRow("not administrator")
            << false << true << true << link() << "Connection Failed"
            << "Exception: Windows TUN VPN error: Exception: Administrator privileges required for "
               "Windows kill switch. Please run the app as Administrator.";
    }
    void failuresEndDisconnectedWithTheirNotice() {
        QFETCH(bool, admin);
        QFETCH(bool, viaToggle);
        QFETCH(bool, selectServer);
        QFETCH(QString, config);
        QFETCH(QString, title);
        QFETCH(QString, text);
        _machine->setAdmin(admin);
        if (selectServer)
            _vpn->setSelectedServer(server(config).forConnection());
        run(viaToggle ? _vpn->toggleConnection() : _vpn->connect());
        QVERIFY2(_views->titles().contains(title), qPrintable(_views->titles().join(QLatin1String(", "))));
        QVERIFY(_views->find(title));
        QCOMPARE(_views->find(title)->text, text);
        expectDownAndLifted();
        QVERIFY(!_tracking->hasActiveSession());
        QCOMPARE(_world->backend.requests(kRegister).size(), 0);
    }
};

QTEST_GUILESS_MAIN(VpnFailuresBackendTest)
#include "tst_vpnfailuresbackend.moc"
