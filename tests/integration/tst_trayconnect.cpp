// The tray's "Connect VPN" against the stand-in backend: nothing connects before the start-up
// gate has passed, and after it the tray decides as the connection slider does, the account's
// device limit included.
#include "app/account/authcontroller.h"
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/windowsdesktopcontroller.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/core/startupgate.h"
#include "support/clientfixture.h"
#include "support/fakecommandrunner.h"
#include "support/fakemainwindow.h"
#include "support/fakesystemtray.h"
#include "support/fakevpnenvironment.h"
#include "support/serverfixtures.h"

namespace {
// Requests on this path are counted before and after the tray's Connect to see whether a limit
// check was made.
const QString kLimitPath = QStringLiteral("/custom/v1/connection/check-limit");
} // namespace

class TrayConnectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeCommandRunner> runner;
    std::unique_ptr<ClientFixture> f;
    std::unique_ptr<FakeMainWindow> window;
    // Owned by the VpnController through the unique_ptr handed over at construction; valid only
    // while the fixture lives.
    FakeVpnEnvironment *env = nullptr;
    VpnController *vpn = nullptr;
    // Owned by the WindowsDesktopController once moved in; kept only to trigger menu entries.
    FakeSystemTray *tray = nullptr;

private slots:
    void init() {
        runner = std::make_unique<FakeCommandRunner>();
        // Every "reg query" fails with exit code 1 and a not-found error; the runner is installed
        // before the fixture is built.
        runner->on(QStringLiteral("reg query"), CommandResult{1, {}, QStringLiteral("ERROR: not found")});
        Platform::setCommands(runner.get());
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        window = std::make_unique<FakeMainWindow>();
        Platform::setWindow(window.get());
        auto *auth = f->put(new AuthController);
        f->await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
        QVERIFY(auth->isPremiumMember());
        f->put(new ConnectionTrackingService);
        env = new FakeVpnEnvironment;
        vpn = f->put(new VpnController(std::unique_ptr<VpnEnvironment>(env)));
        vpn->setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("7"), ServerFixtures::vmessLink(QStringLiteral("203.0.113.10"))).forConnection());
        auto fakeTray = std::make_unique<FakeSystemTray>();
        tray = fakeTray.get();
        f->put(new WindowsDesktopController(std::move(fakeTray)));
        // Lets start-up work settle for 1500 ms, then drops its notices so each test sees only its
        // own.
        f->run(milliseconds(1500));
        f->views.notices.clear();
    }
    void cleanup() {
        f.reset();
        // After the fixture goes, the gate is reset so the next row starts with it not passed.
        StartupGate::resetForTests();
        Platform::setWindow(nullptr);
        window.reset();
        Platform::setCommands(nullptr);
        runner.reset();
    }

    void connectFromTheTray_data() {
        QTest::addColumn<bool>("gatePassed");
        QTest::addColumn<bool>("atDeviceLimit");
        QTest::addColumn<bool>("connects");
        // Without markPassed the tray neither connects nor checks the limit.
        QTest::newRow("update wall or disclosure still on screen") << false << false << false;
        QTest::newRow("member under the device limit") << true << false << true;
        QTest::newRow("member at the device limit") << true << true << false;
    }
    void connectFromTheTray() {
        QFETCH(bool, gatePassed);
        QFETCH(bool, atDeviceLimit);
        QFETCH(bool, connects);
        if (gatePassed)
            StartupGate::markPassed();
        // can_connect false with 3 of 3 devices; installed only in the limit row, otherwise the
        // backend's own answer is used.
        const QByteArray limit = R"({"success":true,"data":{"can_connect":false,"max_devices":3,"active_devices":3}})";
        if (atDeviceLimit)
            f->backend.answerRaw(kLimitPath, limit, 200, -1);
        // Hides the window first, so its visibility afterwards shows whether Connect brought it
        // back.
        QVERIFY(tray->trigger(QStringLiteral("Hide to Tray")));
        const int limitChecks = f->backend.requests(kLimitPath).size();

        QVERIFY(tray->trigger(QStringLiteral("Connect VPN")));
        f->run(milliseconds(5000));

        QCOMPARE(env->tunnelFake.connects, connects ? 1 : 0);
        QCOMPARE(vpn->status(), connects ? VpnStatus::Connected : VpnStatus::Disconnected);
        // Anything but a connection brings the window up.
        QCOMPARE(window->visible, !connects);
        // Exactly one limit check per Connect once the gate has passed, none before.
        QCOMPARE(f->backend.requests(kLimitPath).size() - limitChecks, gatePassed ? 1 : 0);
        QStringList dialogs;
        for (const RecordingViews::Dialog &dialog : f->views.dialogs)
            dialogs << dialog.view;
        QCOMPARE(dialogs, atDeviceLimit ? QStringList{QStringLiteral("DeviceLimitDialog")} : QStringList{});
        if (atDeviceLimit) {
            QCOMPARE(f->views.dialogs.first().properties.value("maxDevices").toInt(), 3);
            QCOMPARE(f->views.dialogs.first().properties.value("activeDevices").toInt(), 3);
            // The limit dialog must not close on a click outside it.
            QVERIFY(!f->views.dialogs.first().options.closesOnOutsideClick);
        }
        if (!gatePassed)
            return;
        // The slider reads the same answer the same way.
        if (connects)
            f->await(vpn->disconnect());
        SliderController slider;
        f->await(slider.checkDeviceLimit());
        // The slider may start a drag exactly when the tray connected, so both read the same limit
        // answer alike.
        QCOMPARE(slider.canInitiateDrag(VpnStatus::Disconnected), connects);
    }
};

QTEST_MAIN(TrayConnectTest)
#include "tst_trayconnect.moc"
