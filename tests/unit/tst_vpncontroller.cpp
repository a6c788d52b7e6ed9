/*
 * Drives VpnController inside a VpnControllerWorld: a fake command runner answers system commands
 * by matching text, fake tunnel, tracking and account services stand in for the environment, a
 * manual clock holds time, and a views recorder keeps notices, dialogs and routes. init builds a
 * new world in a temporary folder for each test, places an empty sing-box, makes
 * Test-NetConnection succeed and records every statusChanged in _statuses. The tests cover the
 * connect and disconnect sequence, failure notices, the kill-switch block, the establishment wait,
 * status polls through Get-NetAdapter, adopting a tunnel found at start, backend registration, the
 * coin-based access gate, timed free sessions and the network refreshes around a connection.
 */
#include "app/networkinfo/networkcontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/core/appconstants.h"
#include "app/connection/killswitch/killswitchstate.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientfolders.h"
#include "support/fakecommandrunner.h"
#include "support/fakevpnenvironment.h"
#include "support/serverfixtures.h"
#include "support/testing.h"
#include "support/vpncontrollerworld.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {
// Counts the forced lookups (they start at the first public address service).
class CountingTransport : public NetworkLookupTransport {
public:
    // Points at a counter the test owns, so the count can be read after the transport has moved
    // into the NetworkController.
    int *forced;
    explicit CountingTransport(int *counter) : forced(counter) {}
    QCoro::Task<QJsonValue> mainCurrentIp() override { co_return QJsonValue(); }
    QCoro::Task<QJsonValue> mainGeoInfo(QString) override { co_return QJsonValue(); }
    // Only GET requests to an httpbin "/ip" address count as forced lookups; every GET answers the
    // same fixed address.
    QCoro::Task<QByteArray> get(QString url, std::chrono::milliseconds) override {
        if (url.endsWith(QLatin1String("/ip")) && url.contains(QLatin1String("httpbin")))
            ++*forced;
        co_return QByteArray("198.51.100.7");
    }
};

QuickServer server(const QString &id = QStringLiteral("12"), const QString &config = ServerFixtures::vmessLink("203.0.113.10")) {
    QuickServer::Fields fields = ServerFixtures::frankfurtFields(id, config);
    fields.countryCode = QStringLiteral("DE");
    return QuickServer(fields);
}

// Builds the settings text that AppConstants::loadFromText reads: three KEY=true or KEY=false
// lines, each ending in a newline.
QByteArray flags(bool ads, bool coins, bool freeSessions) {
    auto flag = [](bool on) { return on ? QByteArray("true") : QByteArray("false"); };
    return "ENABLE_ADS_BASED_VPN_ACCESS=" + flag(ads) + "\nENABLE_COIN_SYSTEM=" + flag(coins) +
           "\nENABLE_FREE_VPN_SESSIONS=" + flag(freeSessions) + "\n";
}
} // namespace

class TestVpnController : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    // Rebuilt in each init and dropped in cleanup, so no fake answers, clock time or controller
    // state carries from one test to the next.
    std::unique_ptr<VpnControllerWorld> _world;
    QList<VpnStatus> _statuses;

    VpnController &vpn() { return *_world->vpn; }
    FakeVpnEnvironment &env() { return *_world->env; }
    ManualClock &clock() { return _world->clock; }

    // Passes the world's clock, so timed waits inside the task run on the manual clock rather than
    // in real time.
    void run(QCoro::Task<> task) { awaitTask(std::move(task), &_world->clock); }

    // Get-NetAdapter answers with a Name/Status table listing the tunnel adapter in the given
    // status.
    void givenAdapter(const QString &status) {
        _world->runner.on(QStringLiteral("Get-NetAdapter"),
                    CommandResult{0, QStringLiteral("Name Status\r\nHalvoVPN-Tun-1700000000000 ") + status + "\r\n", {}});
    }

private slots:
    void init() {
        _world = std::make_unique<VpnControllerWorld>(_root.path());
        QVERIFY(ClientFolders::placeEmptySingBox(_world->folders));
        _world->runner.on(QStringLiteral("Test-NetConnection"), CommandResult{0, QStringLiteral("True\r\n"), {}});
        _statuses.clear();
        QObject::connect(_world->vpn.get(), &VpnController::statusChanged, _world->vpn.get(), [this](VpnStatus s) { _statuses << s; });
    }

    // The controller goes first, while the rest of the world it was built on still exists; the
    // saved kill-switch state file is removed before the world itself.
    void cleanup() {
        _world->vpn.reset();
        QFile::remove(KillSwitchState::path());
        _world.reset();
    }

    void aConnectionGoesThroughEveryStateAndBack() {
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        // A connection emits exactly these three statuses in this order, and the delay reads
        // "<50ms" once it is up.
        QCOMPARE(_statuses, (QList<VpnStatus>{VpnStatus::Connecting, VpnStatus::Establishing, VpnStatus::Connected}));
        QCOMPARE(vpn().statusText(), QStringLiteral("Connected"));
        QCOMPARE(vpn().connectionDelay(), QStringLiteral("<50ms"));
        QCOMPARE(vpn().serverName(), QStringLiteral("203.0.113.10")); // the share link's remark
        QCOMPARE(env().tunnelFake.lastServerIp, std::optional<QString>(QStringLiteral("203.0.113.10")));
        // Registration with the backend happens after Connected, so the test settles before
        // counting it; the server id "12" is registered as the integer 12.
        ManualClock::settle();
        QCOMPARE(env().trackingFake.registrations.size(), 1);
        QCOMPARE(env().trackingFake.registrations[0].serverId, 12);
        QVERIFY(vpn().isStatusPolling());

        _statuses.clear();
        run(vpn().toggleConnection());
        QCOMPARE(_statuses, (QList<VpnStatus>{VpnStatus::Disconnecting, VpnStatus::Disconnected}));
        QCOMPARE(env().tunnelFake.disconnects, 1);
        QCOMPARE(env().trackingFake.disconnects, 1);
        QCOMPARE(vpn().connectionDelay(), QStringLiteral("0ms"));
        QVERIFY(!vpn().isStatusPolling());
    }

    // The link is decoded once, when the server is selected: the name, the kill switch's
    // port and the tunnel read that record. Its decoding here names another server than its
    // text, so a second decoding of the text would show.
    void theConnectionReadsTheLinkDecodedAtTheSelection() {
        VpnServer selected = server().forConnection();
        selected.link.decoded = VmessLink::read(ServerFixtures::vmessLink("198.51.100.9", 8443)).decoded;
        vpn().setKillSwitchEnabled(true);
        vpn().setSelectedServer(selected);
        run(vpn().toggleConnection());
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        QCOMPARE(vpn().serverName(), QStringLiteral("198.51.100.9"));
        QVERIFY(_world->runner.count(QStringLiteral("remoteport=8443")) > 0);
        QVERIFY(env().tunnelFake.lastLink);
        QCOMPARE(env().tunnelFake.lastLink->text, selected.link.text);
        QCOMPARE(env().tunnelFake.lastLink->decoded.object.value("add").toString(), QStringLiteral("198.51.100.9"));
        run(vpn().disconnect());
    }

    void failuresEndDisconnectedWithTheirNotice_data() {
        QTest::addColumn<bool>("selectServer");
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("tunnelAccepts");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString link = ServerFixtures::vmessLink("203.0.113.10");
        // Only the administrator row turns the kill switch on, and its message names the kill
        // switch: the missing rights surface through that step.
        QTest::newRow("no server") << false << link << true << true << false << "No Server Selected"
                                   << "Please select a server from the Quick Servers section first";
        QTest::newRow("not a share link") << true << "trojan://x" << true << true << false << "Invalid Server Configuration"
                                          << "Selected V2Ray server has invalid configuration. Please select another server.";
        QTest::newRow("tunnel refused") << true << link << true << false << false << "Connection Failed"
                                        << "Exception: Windows TUN VPN error: Exception: TUN VPN connection failed - controller returned false";
        QTest::newRow("not administrator") << true << link << false << true << true << "Connection Failed"
                                           << "Exception: Windows TUN VPN error: Exception: Administrator privileges required for "
                                              "Windows kill switch. Please run the app as Administrator.";
    }

    void failuresEndDisconnectedWithTheirNotice() {
        QFETCH(bool, selectServer);
        QFETCH(QString, config);
        QFETCH(bool, admin);
        QFETCH(bool, tunnelAccepts);
        QFETCH(bool, killSwitch);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // net session exiting with 2 and "Access is denied." is the runner's answer for a user
        // without administrator rights.
        if (!admin)
            _world->runner.on(QStringLiteral("net session"), CommandResult{2, {}, QStringLiteral("Access is denied.")});
        env().tunnelFake.acceptConnect = tunnelAccepts;
        vpn().setKillSwitchEnabled(killSwitch);
        if (selectServer)
            vpn().setSelectedServer(server(QStringLiteral("12"), config).forConnection());
        run(vpn().toggleConnection());
        // Every failure ends Disconnected, with the row's notice shown, no tunnel up, the kill
        // switch inactive and no block rule ever issued.
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QVERIFY(_world->views.titles().contains(title));
        QCOMPARE(_world->views.textOf(title), text);
        QVERIFY(!env().tunnelFake.isConnected());
        QVERIFY(!vpn().isKillSwitchActive());
        QCOMPARE(_world->runner.count(QStringLiteral("-DefaultOutboundAction Block")), 0);
    }

    void aFailedStartAfterTheBlockLiftsTheKillSwitch() {
        env().tunnelFake.acceptConnect = false;
        vpn().setKillSwitchEnabled(true);
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        // The tunnel is refused after the block rule went out once; the failure then lifts the
        // block and removes its saved state file.
        QCOMPARE(_world->runner.count(QStringLiteral("-DefaultOutboundAction Block")), 1);
        QVERIFY(!vpn().isKillSwitchActive());
        QVERIFY(!KillSwitchState::exists());
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
    }

    void connectWithoutConfigurationNamesTheConfiguration() {
        // connect with no server selected fails with the configuration message, not with the "No
        // Server Selected" notice that toggleConnection gives.
        run(vpn().connect());
        QCOMPARE(_world->views.textOf(QStringLiteral("Connection Failed")),
                 QStringLiteral("Invalid server configuration. Please select another server."));
    }

    void theEstablishmentWaitChecksTenTimesThenGivesUp() {
        env().tunnelFake.reportsUpAfterConnect = false;
        vpn().setSelectedServer(server().forConnection());
        clock().clearRequestedDelays();
        const qint64 start = clock().elapsedMs();
        run(vpn().toggleConnection());
        QList<qint64> waits;
        // Keeps only even multiples of 2000 from 2000 to 20000, which drops the clock's other
        // delays. Ten waits growing by 2000 ms add up to 2000 + 4000 + ... + 20000 = 110000 ms,
        // the least time the give-up can take.
        for (qint64 delay : clock().requestedDelays())
            if (delay % 2000 == 0 && delay >= 2000 && delay <= 20000 && delay != 30000)
                waits << delay;
        QCOMPARE(waits, (QList<qint64>{2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000}));
        QVERIFY(clock().elapsedMs() - start >= 110000);
        QVERIFY(!_statuses.contains(VpnStatus::Connected));
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QCOMPARE(_world->views.textOf(QStringLiteral("Connection Failed")),
                 QStringLiteral("The VPN tunnel could not be established. Please try again or select another server."));
        // Giving up takes the tunnel down once and never registers the connection.
        QCOMPARE(env().tunnelFake.disconnects, 1);
        QVERIFY(env().trackingFake.registrations.isEmpty());
    }

    void aStaleWaitNeverBringsATornDownConnectionBack() {
        env().tunnelFake.reportsUpAfterConnect = false;
        vpn().setSelectedServer(server().forConnection());
        spawn(vpn().toggleConnection(), QStringLiteral("test connect"));
        // After 3000 ms the first 2000 ms wait is over and the controller is still Establishing.
        clock().advance(3000ms);
        QCOMPARE(vpn().status(), VpnStatus::Establishing);
        run(vpn().disconnect());
        // After the disconnect the tunnel fake claims to be up; the 120000 ms that follow outlast
        // every remaining wait, and the old wait must still never report Connected.
        env().tunnelFake.connected = true; // a late "up" from the torn-down tunnel
        clock().advance(120000ms);
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QVERIFY(!_statuses.contains(VpnStatus::Connected));
        QVERIFY(env().trackingFake.registrations.isEmpty());
    }

    // A tunnel found down while connected is taken down as a disconnect would, its backend
    // session ended, but for the block. Get-NetAdapter failing because nothing matches means
    // no adapter, whatever the tunnel controller still says.
    void thePollFindingTheTunnelDownTakesItDownButTheBlock_data() {
        QTest::addColumn<bool>("adapterListed");
        QTest::newRow("adapter not up, tunnel reports down") << true;
        QTest::newRow("no adapter, tunnel still reports up") << false;
    }

    void thePollFindingTheTunnelDownTakesItDownButTheBlock() {
        QFETCH(bool, adapterListed);
        vpn().setKillSwitchEnabled(true);
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        QVERIFY(vpn().isKillSwitchActive());
        // A whole poll interval passes first, showing that a healthy poll leaves the connection
        // Connected with its backend session active.
        clock().advance(30000ms);
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        QVERIFY(env().trackingFake.activeSession);

        if (adapterListed) {
            env().tunnelFake.connected = false;
            givenAdapter(QStringLiteral("Disconnected"));
        } else {
            _world->runner.on(QStringLiteral("Get-NetAdapter"),
                              CommandResult{1, {}, QStringLiteral("Get-NetAdapter : No MSFT_NetAdapter objects found")});
        }
        // Counts the rule deletions so far, so the equal count afterwards shows the poll lifted no
        // kill-switch rule.
        const int liftsBefore = _world->runner.count(QStringLiteral("delete rule"));
        clock().advance(30000ms);
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QCOMPARE(env().tunnelFake.shutDowns, 1);
        QCOMPARE(env().trackingFake.disconnects, 1);
        // The backend session ended after the tunnel's single shutdown: the tracking fake saw one
        // shutdown at the moment of its disconnect.
        QCOMPARE(env().trackingFake.shutDownsAtDisconnect, QList<int>{1});
        QVERIFY(!vpn().isStatusPolling());
        QVERIFY(vpn().isKillSwitchActive()); // the block stays until a disconnect lifts it
        QVERIFY(vpn().isKillSwitchEnabled());
        QCOMPARE(_world->runner.count(QStringLiteral("delete rule")), liftsBefore);
        // Only this disconnect lifts the block left in place by the poll.
        run(vpn().disconnect());
        QVERIFY(!vpn().isKillSwitchActive());
    }

    // Only a definite answer is a drop: a query that cannot even start leaves it to the
    // tunnel controller, which still reports the tunnel up.
    void aPollWhoseQueryCannotStartLeavesTheTunnelUp() {
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        // The query cannot even start, which is no answer; 90000 ms covers three poll intervals,
        // and the connection stays up throughout.
        _world->runner.failToStart(QStringLiteral("Get-NetAdapter"));
        clock().advance(90000ms);
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        QVERIFY(vpn().isStatusPolling());
        QCOMPARE(env().tunnelFake.shutDowns, 0);
        QCOMPARE(env().trackingFake.disconnects, 0);
    }

    // The adapter is gone while sing-box runs on, and the poll's query gives no answer: the
    // adapter is asked again within seconds, so "Connected" stands at most one poll and a
    // few seconds for a tunnel that is gone. An answer listing no adapter up is a drop.
    void aTunnelAdapterKnownGoneIsADropWithinAPoll_data() {
        QTest::addColumn<bool>("firstQueryAnswers");
        QTest::newRow("the poll's query cannot start, the recheck finds none") << false;
        QTest::newRow("the poll's answer lists no adapter up") << true;
    }
    void aTunnelAdapterKnownGoneIsADropWithinAPoll() {
        QFETCH(bool, firstQueryAnswers);
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        if (firstQueryAnswers)
            _world->runner.on(QStringLiteral("Get-NetAdapter"), CommandResult{0, {}, {}});
        else
            _world->runner.failToStart(QStringLiteral("Get-NetAdapter"));
        clock().advance(30000ms);
        // After the poll, Get-NetAdapter answers definitely that no adapter exists, so the recheck
        // kAdapterRecheck later sees a drop in both rows.
        _world->runner.on(QStringLiteral("Get-NetAdapter"), CommandResult{1, {}, QStringLiteral("No MSFT_NetAdapter objects found")});
        clock().advance(milliseconds(VpnController::kAdapterRecheck));
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QCOMPARE(env().tunnelFake.shutDowns, 1);
    }

    // A poll still waiting on its query when the user disconnects and connects again answers
    // for the connection that is gone: the new one stays up.
    void aPollOfAnEarlierConnectionLeavesTheNewOneUp() {
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        // The poll's query is held open; one held query after 30000 ms shows the poll began before
        // the disconnect and the new connect.
        _world->runner.hold(QStringLiteral("Get-NetAdapter"));
        clock().advance(30000ms);
        QCOMPARE(_world->runner.heldCount(), 1);
        run(vpn().disconnect());
        run(vpn().connect());
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        _world->runner.on(QStringLiteral("Get-NetAdapter"), CommandResult{1, {}, QStringLiteral("No MSFT_NetAdapter objects found")});
        _world->runner.release();
        ManualClock::settle();
        // The stale poll's "no adapter" answer changes nothing: the second connection stays up
        // with polling on, no shutdown and two connects in all.
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        QVERIFY(vpn().isStatusPolling());
        QCOMPARE(env().tunnelFake.shutDowns, 0);
        QCOMPARE(env().tunnelFake.connects, 2);
    }

    // The controller goes while a poll's adapter query still runs (as at shutdown): the
    // poll's end touches nothing of it. A use-after-free here shows under the sanitizers.
    void aPollOutlivingItsControllerTouchesNothingOfIt() {
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        QVERIFY(vpn().isStatusPolling());
        _world->runner.hold(QStringLiteral("Get-NetAdapter"));
        clock().advance(30000ms);
        QCOMPARE(_world->runner.heldCount(), 1);
        // The controller is destroyed while its poll's query is held; releasing and settling must
        // not touch it, and the test passes if nothing faults.
        _world->vpn.reset();
        _world->runner.release(); // the query finds no adapter
        ManualClock::settle();
    }

    // A tunnel whose routes cannot be read is neither taken over nor ended: the take-down
    // that ends it later takes the routes it finds along.
    void aTunnelUpAtStartIsAdoptedOnlyWithItsRoutes_data() {
        // The column maps to the fake's routes as 1 to true, 0 to false and -1 to an empty
        // optional.
        QTest::addColumn<int>("routes"); // 1 in place, 0 gone, -1 the table cannot be read
        QTest::newRow("routes in place") << 1;
        QTest::newRow("routes gone") << 0;
        QTest::newRow("route table unreadable") << -1;
    }

    void aTunnelUpAtStartIsAdoptedOnlyWithItsRoutes() {
        QFETCH(int, routes);
        // An adapter listed as Up means a tunnel is already running when the controller starts.
        env().tunnelFake.routes = routes < 0 ? std::nullopt : std::optional<bool>(routes == 1);
        givenAdapter(QStringLiteral("Up"));
        vpn().onInit();
        clock().advance(500ms);
        // 500 ms after onInit Windows setup is done but the adoption is not; by 1100 ms it has
        // been decided.
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QVERIFY(vpn().isWindowsInitialized());
        clock().advance(600ms);
        QCOMPARE(vpn().status(), routes == 1 ? VpnStatus::Connected : VpnStatus::Disconnected);
        QCOMPARE(vpn().isStatusPolling(), routes == 1);
        // Only routes known gone lead to stopping the leftover tunnel; an unreadable table leaves
        // it running and not adopted. An adopted tunnel is never registered again.
        QCOMPARE(env().tunnelFake.leftoverStops, routes == 0 ? 1 : 0);
        QCOMPARE(env().tunnelFake.adoptions, routes == 1 ? 1 : 0);
        QVERIFY(env().trackingFake.registrations.isEmpty());
    }

    void notAdministratorAtStartShowsTheWindowsError() {
        // Without administrator rights at start the controller stays uninitialized and shows the
        // Windows error.
        _world->runner.on(QStringLiteral("net session"), CommandResult{2, {}, QStringLiteral("Access is denied.")});
        vpn().onInit();
        clock().advance(100ms);
        QVERIFY(!vpn().isInitialized());
        QCOMPARE(_world->views.textOf(QStringLiteral("Windows VPN Error")),
                 QStringLiteral("Failed to initialize Windows VPN: Administrator privileges required for VPN operations"));
    }

    void aRefusedRegistrationDisconnects() {
        // The tracking fake refuses the registration; the controller then disconnects and shows
        // the device-limit notice.
        env().trackingFake.answer = false;
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        ManualClock::settle();
        clock().advance(100ms);
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QCOMPARE(_world->views.textOf(QStringLiteral("Connection Registration Failed")),
                 QStringLiteral("Could not register this connection. You may have reached your device limit. "
                                "Please disconnect another device and try again."));
    }

    void aServerIdThatIsNotAnIntegerStaysUnregistered() {
        // An id that is not an integer still connects but is never registered.
        vpn().setSelectedServer(server(QStringLiteral("srv-1")).forConnection());
        run(vpn().toggleConnection());
        ManualClock::settle();
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        QVERIFY(env().trackingFake.registrations.isEmpty());
    }

    void theAccessGate_data() {
        QTest::addColumn<bool>("ads");
        QTest::addColumn<bool>("coins");
        QTest::addColumn<bool>("freeSessions");
        QTest::addColumn<int>("balance");
        QTest::addColumn<QString>("outcome");
        // The balances sit around the 50-coin cost. Ads off always connects. With ads on and coins
        // off, 80 coins gives nothing and 49 a dialog. With both on, 80 pays in coins and 49 gets
        // the dialog, whatever the sessions flag says.
        for (int balance : {80, 49}) {
            const QByteArray suffix = balance == 80 ? " 80 coins" : " 49 coins";
            const QString paid = balance == 80 ? "coins" : "dialog";
            QTest::newRow("ads off" + suffix) << false << true << true << balance << "connect";
            QTest::newRow("ads on, coins off" + suffix) << true << false << true << balance
                                                       << (balance == 80 ? QString("nothing") : QString("dialog"));
            QTest::newRow("ads on, coins on, sessions off" + suffix) << true << true << false << balance << paid;
            QTest::newRow("ads on, coins on, sessions on" + suffix) << true << true << true << balance << paid;
        }
    }

    void theAccessGate() {
        QFETCH(bool, ads);
        QFETCH(bool, coins);
        QFETCH(bool, freeSessions);
        QFETCH(int, balance);
        QFETCH(QString, outcome);
        AppConstants::loadFromText(flags(ads, coins, freeSessions));
        env().accountFake.user = VpnAccount::Snapshot{QStringLiteral("inactive"), QString(), balance};
        vpn().setSelectedServer(server().forConnection());
        run(vpn().attemptConnection());
        // Both a free connect and a coin payment end Connected; a dialog or nothing leaves it
        // Disconnected.
        QCOMPARE(vpn().status(), outcome == "connect" || outcome == "coins" ? VpnStatus::Connected : VpnStatus::Disconnected);
        QCOMPARE(env().accountFake.deductions, outcome == "coins" ? 1 : 0);
        QCOMPARE(_world->views.coinsDialogs.size(), outcome == "dialog" ? 1 : 0);
        if (outcome == "dialog") {
            // The dialog receives the balance of 49 and the cost of 50.
            QCOMPARE(_world->views.coinsDialogs[0], (std::pair<qint64, qint64>(49, 50)));
            // The prompt's buttons only close it: no coins, no screen, one log line for the upgrade.
            const CoinsPrompt &prompt = _world->views.coinsPrompts[0];
            LogCapture log;
            prompt.onWatchAd();
            prompt.onUpgrade();
            QCOMPARE(log.lines().filter(QStringLiteral("⭐ Upgrade Premium clicked")).size(), 1);
            QCOMPARE(env().accountFake.deductions, 0);
            QCOMPARE(_world->views.routes.size(), 0);
        }
        QCOMPARE(_world->views.titles().contains(QStringLiteral("Free Session Started")), outcome == "coins");
        // With sessions off, coins are still spent and the connection made, but no timed free
        // session starts.
        QCOMPARE(vpn().isFreeSessionActive(), outcome == "coins" && freeSessions);
        if (outcome == "nothing")
            QCOMPARE(_world->views.notices.size(), 0);
    }

    void membersAndVisitorsPassTheGate_data() {
        QTest::addColumn<std::optional<VpnAccount::Snapshot>>("user");
        // A visitor with no account, and a member whose status matches "Active" in any case, both
        // connect with every flag on and spend nothing.
        QTest::newRow("visitor") << std::optional<VpnAccount::Snapshot>();
        QTest::newRow("member, any case") << std::optional<VpnAccount::Snapshot>(VpnAccount::Snapshot{"Active", "1_month", 0});
    }

    void membersAndVisitorsPassTheGate() {
        QFETCH(std::optional<VpnAccount::Snapshot>, user);
        AppConstants::loadFromText(flags(true, true, true));
        env().accountFake.user = user;
        vpn().setSelectedServer(server().forConnection());
        run(vpn().attemptConnection());
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        QCOMPARE(env().accountFake.deductions, 0);
    }

    void fiftyCoinsBuyATenMinuteSessionThatEndsItself() {
        AppConstants::loadFromText(flags(true, true, true));
        env().accountFake.user = VpnAccount::Snapshot{QStringLiteral("inactive"), QString(), 50};
        vpn().setSelectedServer(server().forConnection());
        run(vpn().attemptConnection());
        // The 50 coins are spent down to 0, and the session starts with 600 seconds left.
        QCOMPARE(env().accountFake.user->rewardedCoins, 0);
        QVERIFY(vpn().isFreeSessionActive());
        QCOMPARE(vpn().freeSessionRemainingSeconds(), 600);
        clock().advance(600000ms);
        QCOMPARE(vpn().freeSessionRemainingSeconds(), 0);
        // At 600000 ms the count reaches 0 but the connection is still up; it goes within the next
        // 1100 ms, with the expiry notice.
        QCOMPARE(vpn().status(), VpnStatus::Connected);
        clock().advance(1000ms);
        clock().advance(100ms);
        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QVERIFY(!vpn().isFreeSessionActive());
        QCOMPARE(_world->views.textOf(QStringLiteral("Free Session Ended")), QStringLiteral("Your 10-minute VPN session has expired"));
    }

    void coinsAreReturnedWhenTheConnectionFails() {
        AppConstants::loadFromText(flags(true, true, true));
        env().accountFake.user = VpnAccount::Snapshot{QStringLiteral("inactive"), QString(), 80};
        env().tunnelFake.acceptConnect = false;
        vpn().setSelectedServer(server().forConnection());
        run(vpn().attemptConnection());
        // A refused tunnel refunds the coins once, restoring the balance to 80, and no session
        // start is announced.
        QCOMPARE(env().accountFake.user->rewardedCoins, 80);
        QCOMPARE(env().accountFake.refunds, 1);
        QVERIFY(!_world->views.titles().contains(QStringLiteral("Free Session Started")));
        QVERIFY(_world->views.titles().contains(QStringLiteral("Connection Failed")));
        QVERIFY(!vpn().isFreeSessionActive());
    }

    void aSecondAttemptWhileTheFirstRunsNeverSpendsTwice() {
        AppConstants::loadFromText(flags(true, true, true));
        env().accountFake.user = VpnAccount::Snapshot{QStringLiteral("inactive"), QString(), 200};
        vpn().setSelectedServer(server().forConnection());
        // The first attempt is spawned and the second runs while it is still in progress; only one
        // 50-coin deduction is made, taking 200 to 150.
        spawn(vpn().attemptConnection(), QStringLiteral("first drag"));
        run(vpn().attemptConnection());
        clock().advance(5000ms);
        QCOMPARE(env().accountFake.deductions, 1);
        QCOMPARE(env().accountFake.user->rewardedCoins, 150);
        QCOMPARE(vpn().status(), VpnStatus::Connected);
    }

    void refreshTriggersAroundTheConnection() {
        int forced = 0;
        ServiceLocator::instance().put<NetworkController>(
            new NetworkController(std::make_unique<CountingTransport>(&forced)));
        vpn().onInit();
        clock().advance(100ms);
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        // Establishment forces one lookup.
        QCOMPARE(forced, 1); // once on establishment

        // Another server while connected: at once, after 1 s and after 3 s.
        vpn().setSelectedServer(server(QStringLiteral("13"), ServerFixtures::vmessLink("203.0.113.11")).forConnection());
        QCOMPARE(forced, 2);
        clock().advance(1000ms);
        QCOMPARE(forced, 3);
        clock().advance(2000ms);
        QCOMPARE(forced, 4);

        // A disconnect: at once and 3 s later.
        run(vpn().disconnect());
        // A disconnect forces one at once and one 3 s later; 3100 ms passes that mark and brings
        // the count from 4 to 6.
        clock().advance(3100ms);
        QCOMPARE(forced, 6);
        // Removes the counting controller so later tests don't use it.
        ServiceLocator::instance().remove<NetworkController>();
    }

    void noEstablishmentRefreshDuringTheInitialSelection() {
        int forced = 0;
        ServiceLocator::instance().put<NetworkController>(
            new NetworkController(std::make_unique<CountingTransport>(&forced)));
        // During the initial selection no establishment lookup is forced.
        env().initialSelection = true;
        vpn().setSelectedServer(server().forConnection());
        run(vpn().toggleConnection());
        QCOMPARE(forced, 0);
        ServiceLocator::instance().remove<NetworkController>();
    }

    void aManualDisconnectEndsTheSessionSilently() {
        AppConstants::loadFromText(flags(true, true, true));
        env().accountFake.user = VpnAccount::Snapshot{QStringLiteral("inactive"), QString(), 50};
        vpn().setSelectedServer(server().forConnection());
        run(vpn().attemptConnection());
        // A second attempt while connected disconnects, ending the session with 0 seconds left.
        run(vpn().attemptConnection()); // connected: disconnects
        QVERIFY(!vpn().isFreeSessionActive());
        QCOMPARE(vpn().freeSessionRemainingSeconds(), 0);
        // 700000 ms is past the 600 s session, and no "Free Session Ended" notice comes.
        clock().advance(700000ms);
        QVERIFY(!_world->views.titles().contains(QStringLiteral("Free Session Ended")));
    }
};

QTEST_GUILESS_MAIN(TestVpnController)
#include "tst_vpncontroller.moc"
