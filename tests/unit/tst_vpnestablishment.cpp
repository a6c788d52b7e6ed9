// The establishment wait checks the tunnel at 2, 6, 12, 20, 30, 42, 56, 72, 90 and 110 s
// after the tunnel controller reported success: a tunnel that comes up between two checks
// is seen at the next one, never earlier, and one that never comes up fails at 110 s.
#include "app/controllers/vpncontroller.h"
#include "app/core/logger.h"
#include "app/utils/appconstants.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "support/fakevpnenvironment.h"
#include "support/serverfixtures.h"
#include "support/testing.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {
QuickServer server() { return ServerFixtures::frankfurt(QStringLiteral("12"), ServerFixtures::vmessLink(QStringLiteral("203.0.113.10"))); }
} // namespace

class TestVpnEstablishment : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    std::unique_ptr<FixedFolders> _folders;
    std::unique_ptr<FakeCommandRunner> _runner;
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<RecordingViews> _views;
    std::unique_ptr<VpnController> _vpn;
    FakeVpnEnvironment *_env = nullptr;

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        _clock = std::make_unique<ManualClock>();
        Clock::setCurrent(_clock.get());
        _folders = std::make_unique<FixedFolders>(_root.path());
        _runner = std::make_unique<FakeCommandRunner>();
        _runner->on(QStringLiteral("Get-NetAdapter"), CommandResult{1, {}, QStringLiteral("No MSFT_NetAdapter objects found")});
        Platform::setCommands(_runner.get());
        Platform::setFolders(_folders.get());
        _views = std::make_unique<RecordingViews>();
        AppViews::setCurrent(_views.get());
        AppConstants::loadFromText("ENABLE_ADS_BASED_VPN_ACCESS=false\nENABLE_COIN_SYSTEM=false\nENABLE_FREE_VPN_SESSIONS=false\n");
        _env = new FakeVpnEnvironment;
        _env->tunnelFake.reportsUpAfterConnect = false;
        _vpn = std::make_unique<VpnController>(std::unique_ptr<VpnEnvironment>(_env));
    }

    void cleanup() {
        _vpn.reset();
        AppViews::setCurrent(nullptr);
        Platform::setCommands(nullptr);
        Platform::setFolders(nullptr);
        Clock::setCurrent(nullptr);
        AppConstants::resetForTests();
    }

    void aTunnelUpBetweenTwoChecksIsSeenAtTheNext_data() {
        QTest::addColumn<int>("upAfterMs");
        QTest::addColumn<int>("seenAtMs"); // -1: never, the wait gives up
        QTest::newRow("before the first check") << 1000 << 2000;
        QTest::newRow("between 2 and 6 s") << 2500 << 6000;
        QTest::newRow("between 6 and 12 s") << 11900 << 12000;
        QTest::newRow("between 12 and 20 s") << 13000 << 20000;
        QTest::newRow("between 20 and 30 s") << 29000 << 30000;
        QTest::newRow("between 30 and 42 s") << 30500 << 42000;
        QTest::newRow("between 42 and 56 s") << 50000 << 56000;
        QTest::newRow("between 56 and 72 s") << 57000 << 72000;
        QTest::newRow("between 72 and 90 s") << 89000 << 90000;
        QTest::newRow("between 90 and 110 s") << 100000 << 110000;
        QTest::newRow("never") << 200000 << -1;
    }
    void aTunnelUpBetweenTwoChecksIsSeenAtTheNext() {
        QFETCH(int, upAfterMs);
        QFETCH(int, seenAtMs);
        std::optional<qint64> establishingAt, connectedAt;
        QObject::connect(_vpn.get(), &VpnController::statusChanged, _vpn.get(), [&](VpnStatus status) {
            if (status == VpnStatus::establishing && !establishingAt) {
                establishingAt = _clock->elapsedMs();
                _clock->schedule(milliseconds(upAfterMs), _vpn.get(), [this] { _env->tunnelFake.connected = true; });
            }
            if (status == VpnStatus::connected)
                connectedAt = _clock->elapsedMs();
        });
        _vpn->setSelectedServer(server());
        bool done = false;
        [](VpnController &vpn, bool &out) -> QCoro::Task<> {
            co_await vpn.toggleConnection();
            out = true;
        }(*_vpn, done);
        for (int i = 0; i < 2000 && !done; ++i)
            _clock->advance(100ms);
        QVERIFY(done);
        QVERIFY(establishingAt);
        if (seenAtMs < 0) {
            QVERIFY(!connectedAt);
            QCOMPARE(_vpn->status(), VpnStatus::disconnected);
            QCOMPARE(_clock->elapsedMs() - *establishingAt, qint64(110000));
            QCOMPARE(_views->textOf(QStringLiteral("Connection Failed")),
                     QStringLiteral("The VPN tunnel could not be established. Please try again or select another server."));
        } else {
            QVERIFY(connectedAt);
            QCOMPARE(*connectedAt - *establishingAt, qint64(seenAtMs));
            QCOMPARE(_vpn->status(), VpnStatus::connected);
        }
    }
};

QTEST_GUILESS_MAIN(TestVpnEstablishment)
#include "tst_vpnestablishment.moc"
