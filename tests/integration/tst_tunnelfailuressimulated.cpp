// Tunnel failures that need the simulated machine's failure switches: a half-default route
// that Windows refuses, and a step held past the 30 s limit. The real command runner, winsim,
// the stand-in sing-box and driver, as in the whole-tunnel test.
#include "app/connection/tunnel/windowstuncontroller.h"
#include "platform/qprocesscommandrunner.h"
#include "support/simulateddrive.h"
#include "support/simulatedclient.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QDir>
#include <QFile>

namespace {

// The server address handed to connectTunVPN; it comes from a range reserved for documentation.
const QString kServerIp = QStringLiteral("203.0.113.10");

QString link() {
    const QByteArray json = R"({"ps":"Frankfurt 1","add":"vpn.example.com","port":"443",)"
                            R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"ws","tls":"tls"})";
    return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64());
}

// Counts the recorded commands that start with "route add". The time-limit test compares this
// count at the limit with the count after release, so no route can be added once the attempt has
// timed out.
int routeAdds(const QStringList &lines) {
    int count = 0;
    for (const QString &line : lines)
        count += line.startsWith(QLatin1String("route add")) ? 1 : 0;
    return count;
}

} // namespace

// Each test gets a fresh simulated client and controller from init, and cleanup takes both down
// again.
class TunnelFailuresSimulatedTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedClient> _client;
    // Held by pointer so that cleanup can destroy the controller before it waits for the
    // controller's commands and drops the client.
    std::unique_ptr<WindowsTunController> _tun;

    // The coroutine starts at once and writes out only when connectTunVPN finishes. The caller
    // must drive the clock, and result must outlive the attempt.
    void startConnect(std::optional<bool> &result) {
        [](WindowsTunController &tun, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await tun.connectTunVPN(VmessLink::read(link()), kServerIp);
        }(*_tun, result);
    }

    // Everything the controller started has ended: its commands and its take-down.
    bool settled() const {
        // Both conditions are needed. The status can read Disconnected while a command the
        // take-down started is still running.
        return QProcessCommandRunner::commandsInFlight() == 0 &&
               _tun->connectionStatus() == TunConnectionStatus::Disconnected;
    }

private slots:
    // The service start is driven on the virtual clock until the coroutine sets ready. A start
    // that never finishes fails the QVERIFY instead of hanging.
    void init() {
        _client = std::make_unique<SimulatedClient>();
        _tun = std::make_unique<WindowsTunController>();
        bool ready = false;
        [](WindowsTunController &tun, bool &out) -> QCoro::Task<> {
            co_await tun.initializeTunService();
            out = true;
        }(*_tun, ready);
        QVERIFY(driveWhileIdle(_client->clock, [&] { return ready; }));
        QVERIFY(_tun->isServiceReady());
    }

    // The order matters: the controller goes first, then the test waits up to 60 s of real time
    // for its commands. Only then is the client dropped, so the client, which holds the simulated
    // machine, outlives every command.
    void cleanup() {
        _tun.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight() == 0, 60000);
        _client.reset();
    }

    // There is one row for each half of the default route, and both rows use the mask 128.0.0.0.
    void aRefusedHalfDefaultRouteFailsAndLeavesTheMachineAsBefore_data() {
        QTest::addColumn<QString>("destination");
        QTest::newRow("lower half") << QStringLiteral("0.0.0.0");
        QTest::newRow("upper half") << QStringLiteral("128.0.0.0");
    }
    void aRefusedHalfDefaultRouteFailsAndLeavesTheMachineAsBefore() {
        QFETCH(QString, destination);
        // The snapshot is taken after the failure switch is set, so the comparison ignores the
        // switch itself.
        _client->machine.failRouteAdd(destination, QStringLiteral("128.0.0.0"));
        const QJsonObject before = comparableMachine(_client->machine.state());
        LogCapture log;

        std::optional<bool> result;
        startConnect(result);
        QVERIFY(driveWhileIdle(_client->clock, [&] { return result.has_value(); }, 1));

        QCOMPARE(result, std::optional<bool>(false));
        const QString message = QStringLiteral("Failed to add tunnel routes: %1/1").arg(destination);
        QVERIFY2(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: ") + message), qPrintable(log.joined()));
        QVERIFY(driveWhileIdle(_client->clock, [&] { return settled(); }));
        // A failed route add leaves no error message, unlike the timeout, which sets one.
        QCOMPARE(_tun->errorMessage(), QString());
        // sing-box takes its adapter away on its own time after the kill.
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, 20000);
        // Every file the attempt wrote to the temp folder has been removed.
        QVERIFY(QDir(_client->folders.tempDir()).isEmpty());
    }

    void theTimeLimitPassesWhileAStepIsHeld_data() {
        QTest::addColumn<QString>("heldLine");
        QTest::addColumn<bool>("routesBeforeTheLimit");
        // Holding the gateway read stops the attempt before any route exists, so the count is 0.
        // Holding the DNS step comes after the two half-default routes and the server's host
        // route, so the count is 3.
        QTest::newRow("reading the gateway") << QStringLiteral("route print 0.0.0.0") << false;
        QTest::newRow("setting the DNS") << QStringLiteral("netsh interface ip set dns name=Ethernet source=static") << true;
    }
    void theTimeLimitPassesWhileAStepIsHeld() {
        QFETCH(QString, heldLine);
        QFETCH(bool, routesBeforeTheLimit);
        // The held command does not finish until release is called for the same line.
        _client->machine.hold(heldLine);
        const QJsonObject before = comparableMachine(_client->machine.state());
        LogCapture log;

        const qint64 start = _client->clock.elapsedMs();
        std::optional<bool> result;
        startConnect(result);
        // Virtual time stops while the held command is in flight; the test alone moves it on.
        QVERIFY(driveWhileIdle(_client->clock, [&] { return !_client->machine.heldLines().isEmpty(); }, 1));
        // The commands started beside the held one end on their own.
        QTRY_COMPARE_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight(), 1, 20000);
        QVERIFY(!result);
        // This advances to 29 900 ms after start. For example, with start at 0 and the clock at 1
        // 200, it advances 28 700. The next 100 ms reaches 30 000 and fires the limit.
        _client->clock.advance(milliseconds(start + 29900 - _client->clock.elapsedMs()));
        QVERIFY(!result);
        _client->clock.advance(milliseconds(100));
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(log.contains(QStringLiteral("[TUN] Connection timeout after 30 seconds")));
        QCOMPARE(_tun->connectionStatus(), TunConnectionStatus::Error);
        QCOMPARE(_tun->errorMessage(), QStringLiteral("Connection timeout - please try a different server"));
        const int addsAtTheLimit = routeAdds(_client->machine.commandLines());
        QCOMPARE(addsAtTheLimit, routesBeforeTheLimit ? 3 : 0);

        // Released, the attempt stops at its next step and undoes what it changed.
        _client->machine.release(heldLine);
        QVERIFY(driveWhileIdle(_client->clock, [&] { return settled(); }));
        QCOMPARE(routeAdds(_client->machine.commandLines()), addsAtTheLimit);
        QVERIFY(log.contains(QStringLiteral("[TUN] Connection attempt stopped - undoing its changes")));
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, 20000);
        QVERIFY(QDir(_client->folders.tempDir()).isEmpty());
    }
};

// Generates main with a QCoreApplication and no GUI, then runs every private slot.
QTEST_GUILESS_MAIN(TunnelFailuresSimulatedTest)
#include "tst_tunnelfailuressimulated.moc"
