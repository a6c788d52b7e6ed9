// The kill switch's enable and lifts asked for by the controller while an enable is still
// under way: each waits for the one before and runs once.
#include "app/connection/killswitch/killswitchstate.h"
#include "app/connection/vpncontroller.h"
#include "support/clientfolders.h"
#include "support/serverfixtures.h"
#include "support/testing.h"
#include "support/vpncontrollerworld.h"

#include <QTemporaryDir>

namespace {
// Swallows only std::exception, so a connect or disconnect that ends in failure can still be
// awaited to completion; any other exception type would still escape.
QCoro::Task<> endingAnyway(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
    }
}
} // namespace

// A fresh controller world per row, so held commands and counts never carry over between rows.
class TestKillSwitchDuringConnect : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    std::unique_ptr<VpnControllerWorld> _world;

    VpnController &vpn() { return *_world->vpn; }

private slots:
    // The row fails if the empty sing-box cannot be placed in the world's folders.
    void init() {
        _world = std::make_unique<VpnControllerWorld>(_root.path());
        QVERIFY(ClientFolders::placeEmptySingBox(_world->folders));
    }

    // The world is reset before the saved kill-switch state is removed; KillSwitchState::path()
    // does not come from _root, so the file is removed explicitly.
    void cleanup() {
        _world.reset();
        QFile::remove(KillSwitchState::path());
    }

    // The kill switch on, the server's reachability test slow and failing; meanwhile the user
    // turns the kill switch off, then disconnects or quits.
    void theSwitchTurnedOffDuringASlowFailingEnable_data() {
        QTest::addColumn<bool>("quit");
        QTest::newRow("then a disconnect") << false;
        QTest::newRow("then a quit") << true;
    }

    void theSwitchTurnedOffDuringASlowFailingEnable() {
        QFETCH(bool, quit);
        // Exit code 0 but "False" on output: the reachability test runs and reports the server
        // unreachable.
        _world->runner.on(QStringLiteral("Test-NetConnection"), CommandResult{0, QStringLiteral("False\r\n"), {}});
        // Held, the reachability test stays unfinished until release(), keeping the enable under
        // way.
        _world->runner.hold(QStringLiteral("Test-NetConnection"));
        vpn().setKillSwitchEnabled(true);
        vpn().setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("12"), ServerFixtures::vmessLink("203.0.113.10")).forConnection());
        QCoro::Task<> connecting = endingAnyway(vpn().connect());
        // Exactly one held command shows that connect is suspended inside the enable.
        QCOMPARE(_world->runner.heldCount(), 1);
        vpn().switchKillSwitch(false);
        // A quit is modelled as the kill switch's shutdown and then the tunnel's, in that order.
        // It is not wrapped in endingAnyway, so a thrown error fails the row.
        QCoro::Task<> ending = quit ? [](VpnController &vpn) -> QCoro::Task<> {
            co_await vpn.shutDownKillSwitch();
            co_await vpn.shutDownTunnel();
        }(vpn())
                                    : endingAnyway(vpn().disconnect());
        // Only now does the held test finish, letting the queued switch-off and ending run after
        // the enable.
        _world->runner.release();
        awaitTask(std::move(connecting), &_world->clock);
        awaitTask(std::move(ending), &_world->clock);
        ManualClock::settle();

        QCOMPARE(vpn().status(), VpnStatus::Disconnected);
        QVERIFY(!vpn().isKillSwitchActive());
        QVERIFY(!vpn().isKillSwitchEnabled());
        // Neither a firewall rule nor the default outbound block was ever applied, and no state
        // file was saved.
        QCOMPARE(_world->runner.count(QStringLiteral("add rule")), 0);
        QCOMPARE(_world->runner.count(QStringLiteral("-DefaultOutboundAction Block")), 0);
        QVERIFY(!KillSwitchState::exists());
    }
};

QTEST_GUILESS_MAIN(TestKillSwitchDuringConnect)
#include "tst_killswitchduringconnect.moc"
