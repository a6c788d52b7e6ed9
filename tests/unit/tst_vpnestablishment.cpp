// The establishment wait checks the tunnel at 2, 6, 12, 20, 30, 42, 56, 72, 90 and 110 s
// after the tunnel controller reported success: a tunnel that comes up between two checks
// is seen at the next one, never earlier, and one that never comes up fails at 110 s.
#include "app/connection/vpncontroller.h"
#include "support/serverfixtures.h"
#include "support/testing.h"
#include "support/vpncontrollerworld.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {
// This is the single server every row connects to.
QuickServer server() { return ServerFixtures::frankfurt(QStringLiteral("12"), ServerFixtures::vmessLink(QStringLiteral("203.0.113.10"))); }
} // namespace

class TestVpnEstablishment : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    std::unique_ptr<VpnControllerWorld> _world;

private slots:
    void init() {
        _world = std::make_unique<VpnControllerWorld>(_root.path());
        // The fake tunnel stays down after connect, so only the flip scheduled in the status
        // handler brings it up.
        _world->env->tunnelFake.reportsUpAfterConnect = false;
    }

    void cleanup() { _world.reset(); }

    void aTunnelUpBetweenTwoChecksIsSeenAtTheNext_data() {
        QTest::addColumn<int>("upAfterMs");
        QTest::addColumn<int>("seenAtMs"); // -1: never, the wait gives up
        QTest::newRow("before the first check") << 1000 << 2000;
        QTest::newRow("between 2 and 6 s") << 2500 << 6000;
        // For example, a tunnel up at 11.9 s is first seen at the 12 s check, 0.1 s later.
        QTest::newRow("between 6 and 12 s") << 11900 << 12000;
        QTest::newRow("between 12 and 20 s") << 13000 << 20000;
        QTest::newRow("between 20 and 30 s") << 29000 << 30000;
        QTest::newRow("between 30 and 42 s") << 30500 << 42000;
        QTest::newRow("between 42 and 56 s") << 50000 << 56000;
        QTest::newRow("between 56 and 72 s") << 57000 << 72000;
        QTest::newRow("between 72 and 90 s") << 89000 << 90000;
        QTest::newRow("between 90 and 110 s") << 100000 << 110000;
        // 200 s is past the last check at 110 s, so the wait gives up.
        QTest::newRow("never") << 200000 << -1;
    }
    void aTunnelUpBetweenTwoChecksIsSeenAtTheNext() {
        QFETCH(int, upAfterMs);
        QFETCH(int, seenAtMs);
        std::optional<qint64> establishingAt, connectedAt;
        // The flip is scheduled from the first Establishing status, so upAfterMs and the seen time
        // are both measured from that moment.
        QObject::connect(_world->vpn.get(), &VpnController::statusChanged, _world->vpn.get(), [&](VpnStatus status) {
            if (status == VpnStatus::Establishing && !establishingAt) {
                establishingAt = _world->clock.elapsedMs();
                _world->clock.schedule(milliseconds(upAfterMs), _world->vpn.get(), [this] { _world->env->tunnelFake.connected = true; });
            }
            if (status == VpnStatus::Connected)
                connectedAt = _world->clock.elapsedMs();
        });
        _world->vpn->setSelectedServer(server().forConnection());
        bool done = false;
        // The coroutine sets done only once toggleConnection has finished, whether it connected or
        // gave up.
        [](VpnController &vpn, bool &out) -> QCoro::Task<> {
            co_await vpn.toggleConnection();
            out = true;
        }(*_world->vpn, done);
        // The clock advances in 100 ms steps for at most 2000 steps (200 s), well past 110 s.
        // Every check time is a multiple of 100 ms, so connected times land exactly on a check.
        for (int i = 0; i < 2000 && !done; ++i)
            _world->clock.advance(100ms);
        QVERIFY(done);
        QVERIFY(establishingAt);
        if (seenAtMs < 0) {
            QVERIFY(!connectedAt);
            QCOMPARE(_world->vpn->status(), VpnStatus::Disconnected);
            // Giving up happens exactly at the last check, 110000 ms after establishing.
            QCOMPARE(_world->clock.elapsedMs() - *establishingAt, qint64(110000));
            QCOMPARE(_world->views.textOf(QStringLiteral("Connection Failed")),
                     QStringLiteral("The VPN tunnel could not be established. Please try again or select another server."));
        } else {
            QVERIFY(connectedAt);
            // For example, the "between 2 and 6 s" row brings the tunnel up at 2500 ms, and it
            // must be reported at exactly 6000 ms.
            QCOMPARE(*connectedAt - *establishingAt, qint64(seenAtMs));
            QCOMPARE(_world->vpn->status(), VpnStatus::Connected);
        }
    }
};

QTEST_GUILESS_MAIN(TestVpnEstablishment)
#include "tst_vpnestablishment.moc"
