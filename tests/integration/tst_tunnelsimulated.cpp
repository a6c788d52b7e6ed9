// The tunnel on the simulated machine: the real command runner, winsim as the Windows tools,
// the stand-in sing-box and the stand-in driver. Virtual time moves only while the
// controller sleeps, so the run is quick and the 30 s limit never fires by accident.
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/logger.h"
#include "app/connection/tunnel/tunroutes.h"
#include "app/connection/tunnel/tunscripts.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientstart.h"
#include "support/faultycommandrunner.h"
#include "support/serverfixtures.h"
#include "support/simulateddrive.h"
#include "support/simulatedclient.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace {

const QString kServerIp = QStringLiteral("203.0.113.10");
const QString kEarlierServer = QStringLiteral("198.51.100.7");
const QString kLowerHalfDelete = QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0");

using ServerFixtures::shareLink;

QString link(const char *network = "ws") {
    return shareLink(QByteArray(R"({"ps":"Frankfurt 1","add":"vpn.example.com","port":"443",)"
                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"NET","tls":"tls"})")
                         .replace("NET", network));
}

// A link the client accepts and sing-box refuses: a cipher sing-box does not have.
QString refusedLink() {
    return shareLink(QByteArray(R"({"ps":"Frankfurt 1","add":"vpn.example.com","port":"443",)"
                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","scy":"aes-256-cfb","net":"ws"})"));
}

// Results need the connection limit left pending; plain tasks run until nothing is.
template <class T> std::optional<T> run(ManualClock &clock, QCoro::Task<T> task) {
    return runWhileIdle(clock, std::move(task), 1);
}

void run(ManualClock &clock, QCoro::Task<> task) { runWhileIdle(clock, std::move(task)); }

QString adapterNames(const QJsonObject &state) {
    QStringList names;
    for (const QJsonValue &adapter : state.value("adapters").toArray())
        names << adapter.toObject().value("name").toString();
    return names.join(QLatin1Char(','));
}

// The client of the crash test, in a process of its own: connects, says so, and waits to be killed.
int runClient(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ChildClient child(QString::fromLocal8Bit(argv[2]));
    ManualClock &clock = child.clock;
    WindowsTunController tun;
    run(clock, tun.initializeTunService());
    const auto connected = run(clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp));
    std::puts(connected.value_or(false) ? "CONNECTED" : "FAILED");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TunnelSimulatedTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedClient> _client;

    void startAgain() { run(_client->clock, startClientOnMachine()); }

private slots:
    void init() {
        _client = std::make_unique<SimulatedClient>();
    }

    void cleanup() {
        _client.reset();
    }

    void connectAndDisconnectLeaveTheMachineAsBefore() {
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        QVERIFY(tun.isServiceReady());

        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));

        // sing-box brings its adapter up on its own time; the controller only sees it running.
        const auto adapterUp = [&] {
            for (const QJsonValue &adapter : _client->machine.state().value("adapters").toArray())
                if (adapter.toObject().value("name").toString() == tun.interfaceName())
                    return adapter.toObject().value("up").toBool() &&
                           adapter.toObject().value("address").toString() == QLatin1String("172.19.0.1/30");
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(adapterUp(), qPrintable(adapterNames(_client->machine.state())), kHangLimitMs);
        QVERIFY(_client->machine.hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(_client->machine.hasRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(_client->machine.hasRoute(kServerIp, QStringLiteral("255.255.255.255")));
        for (const QJsonValue &route : _client->machine.routes()) {
            const QJsonObject r = route.toObject();
            if (r.value("mask").toString() == QLatin1String("128.0.0.0"))
                QCOMPARE(r.value("gateway").toString(), QStringLiteral("172.19.0.1"));
            if (r.value("destination").toString() == kServerIp)
                QCOMPARE(r.value("gateway").toString(), QStringLiteral("192.168.1.1"));
        }
        QCOMPARE(_client->machine.dns(QStringLiteral("Wi-Fi")), QJsonValue(QJsonArray{"1.1.1.1"}));
        QCOMPARE(_client->machine.dns(QStringLiteral("Ethernet")), QJsonValue(QJsonArray{"1.1.1.1"}));
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"))->value("value").toInt(), 1);
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("ServerIP"))->value("value").toString(), kServerIp);

        run(_client->clock, tun.disconnectTunVPN());
        QCOMPARE(tun.connectionStatus(), TunConnectionStatus::Disconnected);
        QCOMPARE(comparableMachine(_client->machine.state()), before);
        QVERIFY(QDir(_client->folders.tempDir()).isEmpty());
    }

    // A connection that finds an earlier one's changes still in place (its registry record)
    // never takes them for the user's: after its disconnect the user's own DNS is back and
    // the earlier server's host route is gone.
    void aConnectionOverEarlierChangesKeepsTheUsersDns() {
        const QString earlierServer = QStringLiteral("198.51.100.7");
        _client->machine.setUsersDns();
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        // What the earlier connection left after this start's own check.
        _client->machine.setDns(QStringLiteral("Wi-Fi"), {QStringLiteral("1.1.1.1")});
        _client->machine.setDns(QStringLiteral("Ethernet"), {QStringLiteral("1.1.1.1")});
        _client->machine.addRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
        _client->machine.addRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
        _client->machine.addRoute(earlierServer, QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.1"));
        run(_client->clock, TunRoutes::writeRegistry(1, QStringList{earlierServer},
                                                     TunDns::parse(QStringLiteral("Wi-Fi=dhcp|Ethernet=192.168.1.53,9.9.9.9"))));

        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        QVERIFY(!_client->machine.hasRoute(earlierServer, QStringLiteral("255.255.255.255")));
        run(_client->clock, tun.disconnectTunVPN());
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, kHangLimitMs);
    }

    // What an earlier run left and its record names, which this start's check cannot put back
    // since a tool will not start. Whatever the user does next, the record is cleared only
    // by the restore that puts everything back: once the tools work again, the machine is as
    // the user had it by the next start at the latest.
    void aRecordIsClearedOnlyWhenWhatItNamesIsBack_data() {
        QTest::addColumn<bool>("quits");
        QTest::newRow("disconnects while the next connection reads the DNS") << false;
        QTest::newRow("quits") << true;
    }
    void aRecordIsClearedOnlyWhenWhatItNamesIsBack() {
        QFETCH(bool, quits);
        _client->machine.setUsersDns();
        const QJsonObject before = comparableMachine(_client->machine.state());
        leaveEarlierConnection(_client->machine, kEarlierServer);
        InstalledFaults faults(_client->folders.tempDir());
        faults.runner.inject(kLowerHalfDelete, FaultyCommandRunner::Fault::CannotStart);
        auto tun = std::make_unique<WindowsTunController>();
        run(_client->clock, tun->initializeTunService());
        // The other commands ran; the route that could not go keeps the record set.
        QVERIFY(_client->machine.hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(!_client->machine.hasRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0")));
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"))->value("value").toInt(), 1);

        if (quits) {
            faults.runner.heal();
            run(_client->clock, tun->shutDown());
        } else {
            faults.runner.inject(FaultyCommandRunner::powerShellKey(TunScripts::dnsRead(TunDns::interfaces)),
                                 FaultyCommandRunner::Fault::Held);
            std::optional<bool> connected;
            [](WindowsTunController &t, std::optional<bool> &out) -> QCoro::Task<> {
                out = co_await t.connectTunVPN(VmessLink::read(link()), kServerIp);
            }(*tun, connected);
            QVERIFY(driveWhileIdle(_client->clock, [&] { return faults.runner.heldCount() == 1; }, 1));
            // The disconnect waits for the attempt, which stops once the read answers.
            bool disconnected = false;
            [](WindowsTunController &t, bool &out) -> QCoro::Task<> {
                co_await t.disconnectTunVPN();
                out = true;
            }(*tun, disconnected);
            faults.runner.heal();
            QVERIFY(driveWhileIdle(_client->clock, [&] { return connected.has_value() && disconnected; }, 1));
            QCOMPARE(connected, std::optional<bool>(false));
        }
        tun.reset();
        startAgain();
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, kHangLimitMs);
    }

    // The earlier server's host route cannot be deleted when the next connection starts: the
    // record names both servers, so a start after a hard kill deletes both routes.
    void anEarlierServersHostRouteIsRecordedUntilItIsDeleted() {
        _client->machine.setUsersDns();
        const QJsonObject before = comparableMachine(_client->machine.state());
        InstalledFaults faults(_client->folders.tempDir());
        auto tun = std::make_unique<WindowsTunController>();
        run(_client->clock, tun->initializeTunService());
        QCOMPARE(run(_client->clock, tun->connectTunVPN(VmessLink::read(link()), kEarlierServer)), std::optional<bool>(true));
        faults.runner.inject(QStringLiteral("route delete ") + kEarlierServer, FaultyCommandRunner::Fault::CannotStart);
        run(_client->clock, tun->disconnectTunVPN());
        QVERIFY(_client->machine.hasRoute(kEarlierServer, QStringLiteral("255.255.255.255")));

        QCOMPARE(run(_client->clock, tun->connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("ServerIP"))->value("value").toString(),
                 kServerIp + QLatin1Char(',') + kEarlierServer);
        faults.runner.heal();
        tun.reset(); // killed hard: sing-box ends with it, nothing else runs
        QTRY_VERIFY_WITH_TIMEOUT(!adapterNames(_client->machine.state()).contains(QLatin1String("HalvoVPN-Tun")), kHangLimitMs);
        startAgain();
        QCOMPARE(comparableMachine(_client->machine.state()), before);
    }

    // An earlier restore could not delete the half-default routes: the next connection finds
    // them in place as it wants them and connects; its disconnect deletes them.
    void aConnectionOverHalfDefaultRoutesLeftInPlaceConnects() {
        _client->machine.setUsersDns();
        const QJsonObject before = comparableMachine(_client->machine.state());
        InstalledFaults faults(_client->folders.tempDir());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        faults.runner.inject(kLowerHalfDelete, FaultyCommandRunner::Fault::CannotStart);
        run(_client->clock, tun.disconnectTunVPN());
        QVERIFY(_client->machine.hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));

        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        faults.runner.heal();
        run(_client->clock, tun.disconnectTunVPN());
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, kHangLimitMs);
    }

    void failedConnectionsLeaveTheMachineAsBefore_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("no administrator rights") << "no admin" << "Administrator privileges required. Please run HalvoVPN as Administrator.";
        QTest::newRow("driver of the wrong size") << "small driver" << "WinTun driver integrity verification failed.";
        QTest::newRow("sing-box rejects its configuration") << "rejected" << "V2Ray process stopped unexpectedly";
        QTest::newRow("sing-box ends during the waits") << "ends" << "V2Ray process stopped unexpectedly";
        // No sing-box is started for a transport it does not have.
        QTest::newRow("mKCP server") << "kcp" << "Unsupported transport: kcp";
    }
    void failedConnectionsLeaveTheMachineAsBefore() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        if (failure == QLatin1String("no admin"))
            _client->machine.setAdmin(false);
        if (failure == QLatin1String("small driver")) {
            // Not a truncated library: the loader would map pages past its end.
            QFile driver(_client->folders.executableDir() + QStringLiteral("/wintun.dll"));
            QVERIFY(driver.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(driver.resize(299999));
        }
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        LogCapture log;

        std::optional<bool> result;
        [](WindowsTunController &t, QString l, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await t.connectTunVPN(VmessLink::read(l), kServerIp);
        }(tun, failure == QLatin1String("rejected") ? refusedLink()
                                               : failure == QLatin1String("kcp") ? link("kcp")
                                                                                 : link(), result);
        if (failure == QLatin1String("ends")) {
            // Virtual time stops once sing-box is started, so it is ended during the waits for
            // its interface however long it takes to list itself.
            QVERIFY(driveWhileIdle(_client->clock, [&] { return log.contains(QStringLiteral("[V2RAY] Process started with PID")); }, 1));
            QTRY_VERIFY_WITH_TIMEOUT(!_client->machine.state().value("processes").toArray().isEmpty(), kHangLimitMs);
            ::kill(pid_t(_client->machine.state().value("processes").toArray().at(0).toObject().value("pid").toInteger()), SIGTERM);
        }
        QVERIFY(driveWhileIdle(_client->clock, [&] { return result.has_value(); }, 1));

        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY2(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: ") + message), qPrintable(log.joined()));
        if (failure == QLatin1String("rejected"))
            QVERIFY(log.contains(QStringLiteral("[V2RAY-ERR] FATAL")));
        if (failure == QLatin1String("kcp"))
            QVERIFY(!log.contains(QStringLiteral("[V2RAY] Process started")));
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, kHangLimitMs);
        QVERIFY(QDir(_client->folders.tempDir()).isEmpty());
    }

    void aCrashedClientIsCleanedUpAtTheNextStart() {
        const QJsonObject before = comparableMachine(_client->machine.state());
        QProcess client;
        client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), _client->root.path()});
        QVERIFY(client.waitForStarted());
        QVERIFY(client.waitForReadyRead(60000));
        QCOMPARE(client.readLine().trimmed(), QByteArray("CONNECTED"));
        client.kill();
        QVERIFY(client.waitForFinished());

        // sing-box ends with its client (the job object on Windows); the routes, DNS and record stay.
        QTRY_VERIFY_WITH_TIMEOUT(!adapterNames(_client->machine.state()).contains(QLatin1String("HalvoVPN-Tun")), kHangLimitMs);
        QVERIFY(_client->machine.hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"))->value("value").toInt(), 1);

        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        QCOMPARE(comparableMachine(_client->machine.state()), before);
        QVERIFY(QDir(_client->folders.tempDir()).isEmpty());
    }
};

int main(int argc, char **argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--client")
        return runClient(argc, argv);
    QCoreApplication app(argc, argv);
    TunnelSimulatedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tunnelsimulated.moc"
