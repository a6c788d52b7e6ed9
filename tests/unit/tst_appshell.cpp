/*
 * Tests how the app shell restarts its services and builds controllers for views. init gives each
 * test a fresh storage fixture, fake commands, a manual clock and a loaded configuration, then
 * clears the shell. cleanup clears the shell again and drops the fakes in reverse order. The
 * restart tests run HalvoVPNApp::_restartAppServices and inspect the service locator: eight
 * services registered, previous objects deleted, and a connected tunnel taken down first. Other
 * tests go through the Views singleton to cover route-bound controller factories, the dialog stack
 * and notice actions, along with the theme reading.
 */
#include "app/account/authcontroller.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/storage/storageservice.h"
#include "app/backend/versioncheckservice.h"
#include "app/startup/halvovpnapp.h"
#include "app/startup/viewwiring.h"
#include "app/core/appconstants.h"
#include "app/views/app.h"
#include "app/views/systemtheme.h"
#include "app/views/views.h"
#include "support/fakecommandrunner.h"
#include "support/fakevpnenvironment.h"
#include "support/shellreset.h"
#include "support/storagefixture.h"
#include "support/testing.h"

#include <QPointer>

namespace {
template <class T> bool registered() { return ServiceLocator::instance().isRegistered<T>(); }

// These are the eight types a restart must register. The restart test also counts exactly eight
// locator objects, so this list and that count must change together.
bool allEightRegistered() {
    return registered<StorageService>() && registered<AdminService>() && registered<AuthController>() &&
           registered<ApiService>() && registered<ConnectionTrackingService>() && registered<VpnController>() &&
           registered<NetworkController>() && registered<ServerController>();
}
} // namespace

// The shell's C++ side: the error view's restart, the route bindings' factories as QML reads
// them, and notice actions.
class AppShellTest : public QObject {
    Q_OBJECT
    std::unique_ptr<StorageFixture> storage;
    // Each fake is installed on Platform or Clock in init. cleanup clears the shell before
    // resetting them, in the reverse of init's order.
    std::unique_ptr<FakeCommandRunner> commands;
    std::unique_ptr<ManualClock> clock;

private slots:
    // initTestCase runs once, so the view wiring stays in place for every test; init and cleanup
    // only reset the shell.
    void initTestCase() { ViewWiring::connect(); }
    void init() {
        storage = std::make_unique<StorageFixture>();
        commands = std::make_unique<FakeCommandRunner>();
        clock = std::make_unique<ManualClock>();
        Platform::setCommands(commands.get());
        Clock::setCurrent(clock.get());
        // The store is reset first, so the load below starts from an unloaded state.
        AppConstants::resetForTests();
        // Nothing listens there: every backend request fails at once.
        QFile env(storage->file(QStringLiteral(".env")));
        // The app-data folder is created before opening, because opening a file for writing does
        // not create missing folders.
        QVERIFY(QDir().mkpath(storage->appData()) && env.open(QIODevice::WriteOnly));
        env.write("BASE_URL=http://127.0.0.1:1\n");
        env.close();
        AppConstants::load(env.fileName());
        resetShell();
    }
    void cleanup() {
        resetShell();
        Clock::setCurrent(nullptr);
        Platform::setCommands(nullptr);
        clock.reset();
        commands.reset();
        storage.reset();
        AppConstants::resetForTests();
    }

    void retryRegistersTheEightServicesAndClosesTheOldOnes() {
        LogCapture log;
        awaitTask(HalvoVPNApp::_restartAppServices());
        QVERIFY2(log.contains("✅ [APP] App services restarted"), qPrintable(log.joined()));
        QVERIFY(allEightRegistered());
        std::vector<QPointer<Registrable>> first;
        // A QPointer follows each object from the first start, so it reads null once that object
        // is deleted.
        for (Registrable *object : ServiceLocator::instance().objects())
            first.emplace_back(object);
        QCOMPARE(int(first.size()), 8);

        awaitTask(HalvoVPNApp::_restartAppServices());
        // Old objects go through deferred deletion. Delivering DeferredDelete events here lets
        // their QPointers turn null before they are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(allEightRegistered());
        for (const QPointer<Registrable> &old : first)
            QVERIFY2(old.isNull(), "an object of the first start still runs beside its successor");
    }

    // Retry takes a connection that is up down first, closes every object whose registration it
    // drops, and keeps what belongs to the whole run (it is not built again).
    void retryTakesTheConnectionDownAndClosesWhatItDrops() {
        // An object of a type the restart does not register. Its onClose sets a flag owned by the
        // test, which shows that the restart closed it.
        class Leftover : public Registrable {
        public:
            bool *closed = nullptr;
            void onClose() override { *closed = true; }
        };
        bool leftoverClosed = false;
        auto *leftover = new Leftover;
        leftover->closed = &leftoverClosed;
        ServiceLocator::instance().put(leftover);
        // Registered before the restart and expected back as the same pointer afterwards, meaning
        // it is kept rather than rebuilt.
        auto *versionCheck = ServiceLocator::instance().put(new VersionCheckService);
        // The controller takes ownership of env through the unique_ptr, so the test never deletes
        // it.
        auto *env = new FakeVpnEnvironment;
        QPointer vpn = ServiceLocator::instance().put(new VpnController(std::unique_ptr<VpnEnvironment>(env)));
        ManualClock::settle();
        // Forcing Connected makes the restart take the connection down, which writes the "undone"
        // line checked below.
        vpn->setStatus(VpnStatus::Connected);
        LogCapture log;

        QVERIFY(awaitTask(HalvoVPNApp::_restartAppServices()));
        QVERIFY(leftoverClosed);
        QVERIFY(!ServiceLocator::instance().isRegistered<Leftover>());
        QCOMPARE(ServiceLocator::instance().tryFind<VersionCheckService>(), versionCheck);
        QVERIFY(allEightRegistered());
        QVERIFY(ServiceLocator::instance().tryFind<VpnController>() != vpn);
        const QStringList lines = log.lines();
        // The undo line must come before the restart-finished line, so the connection is down
        // before new services replace the old ones.
        const auto undone = lines.indexOf(QStringLiteral("✅ [HALVOVPN] Connection's changes to the machine undone"));
        QVERIFY2(undone >= 0, qPrintable(log.joined()));
        QVERIFY(undone < lines.indexOf(QStringLiteral("✅ [APP] App services restarted")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The old controller is deleted, not just unregistered.
        QVERIFY(vpn.isNull());
    }

    // Once Retry has registered the services, the page whose view failed is built again on
    // its route's binding; a Retry with nothing failed builds no page. The routes stay.
    void retryRebuildsThePageWhoseViewFailed() {
        // The real Views becomes the current AppViews, so the route signals come from it; it is
        // uninstalled at the end of the test.
        AppViews::setCurrent(Views::instance());
        Views::instance()->replaceRouteStack(QStringLiteral("/settings"));
        QSignalSpy replaced(Views::instance(), &Views::routeStackReplaced);
        QSignalSpy rebuilt(Views::instance(), &Views::topRouteRebuilt);
        LogCapture log;
        // The App entry point is not awaited, so the test polls for its log line for up to
        // kHangLimitMs.
        App::instance()->restartAppServices();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("✅ [APP] App services restarted"), kHangLimitMs);
        // No view error has been reported yet, so this first restart rebuilds no page.
        QCOMPARE(rebuilt.count(), 0);

        // Reporting this error marks the "/settings" page as failed, so the next restart builds it
        // again.
        App::instance()->reportViewError(QStringLiteral("/settings: VpnController not found"));
        log.clear();
        App::instance()->restartAppServices();
        QTRY_COMPARE_WITH_TIMEOUT(rebuilt.count(), 1, kHangLimitMs);
        QCOMPARE(rebuilt.first().first().toString(), QStringLiteral("/settings"));
        QVERIFY(log.contains("✅ [APP] App services restarted"));
        QVERIFY2(ServiceLocator::instance().isRegistered<SliderController>(), "the route's binding ran again");
        // The page is rebuilt in place: the route stack is never replaced and still holds the
        // single route.
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(Views::instance()->routeStack(), QStringList{QStringLiteral("/settings")});
        AppViews::setCurrent(nullptr);
    }

    void authAfterAFailedStartBuildsTheControllerThroughItsFactory() {
        // Start-up stopped after the store: no AuthController.
        auto opening = std::make_unique<StorageService>();
        awaitTask(opening->init());
        ServiceLocator::instance().put(opening.release());
        QVERIFY(!registered<AuthController>());
        QSignalSpy changed(App::instance(), &App::servicesChanged);

        // Once "/auth" is on top, the authController getter builds the controller through that
        // route's factory and registers it in the locator.
        Views::instance()->replaceRouteStack(QStringLiteral("/auth"));
        AuthController *built = App::instance()->authController();
        QVERIFY(built);
        QCOMPARE(ServiceLocator::instance().tryFind<AuthController>(), built);

        QPointer<AuthController> watch(built);
        // Leaving for "/home" takes the route's controller out of the locator and deletes it;
        // delivering DeferredDelete lets the QPointer show this.
        Views::instance()->replaceRouteStack(QStringLiteral("/home"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(watch.isNull(), "the binding's controller leaves with its route");
        // The controller's coming and going emits servicesChanged at least once.
        QVERIFY(changed.count() >= 1);
    }

    void aControllerThatCannotBeBuiltReadsAsNone() {
        // No store registered: the factory's controller cannot be built, and no failure
        // reaches the views.
        Views::instance()->replaceRouteStack(QStringLiteral("/auth"));
        // The getter returns nullptr instead of throwing, and the failure goes only to the log
        // under the ❌ [APP] prefix.
        LogCapture log;
        QCOMPARE(App::instance()->authController(), nullptr);
        QVERIFY(log.contains("❌ [APP] "));
    }

    void systemThemeReadsTheWindowsSetting_data() {
        QTest::addColumn<QVariant>("appsUseLightTheme");
        QTest::addColumn<bool>("dark");
        // A value of 0 means dark. A missing or non-numeric value reads as light.
        QTest::newRow("0 asks for dark apps") << QVariant(0) << true;
        QTest::newRow("1 asks for light apps") << QVariant(1) << false;
        QTest::newRow("no value: light") << QVariant() << false;
        QTest::newRow("not a number: light") << QVariant(QStringLiteral("dark")) << false;
    }
    void systemThemeReadsTheWindowsSetting() {
        QFETCH(QVariant, appsUseLightTheme);
        QFETCH(bool, dark);
        QCOMPARE(SystemTheme::darkFromSetting(appsUseLightTheme), dark);
    }

    void controllersOpenTheirDialogsThroughTheSeam() {
        AppViews &views = *Views::instance();
        // The dialogs stack in call order as rows 0 and 1. Each row carries its QML source and the
        // prompt's properties.
        views.showCoinsModal(CoinsPrompt{.currentCoins = 10, .requiredCoins = 50});
        views.showEmailVerification(QStringLiteral("ann@example.com"));
        DialogStack *dialogs = Views::instance()->dialogs();
        QCOMPARE(dialogs->rowCount(), 2);
        const QModelIndex coins = dialogs->index(0);
        QVERIFY(dialogs->data(coins, DialogStack::SourceRole).toUrl().toString().endsWith("/screens/home/CoinsModal.qml"));
        QCOMPARE(dialogs->data(coins, DialogStack::PropertiesRole).toMap().value("requiredCoins").toInt(), 50);
        const QModelIndex verification = dialogs->index(1);
        QVERIFY(dialogs->data(verification, DialogStack::SourceRole)
                    .toUrl()
                    .toString()
                    .endsWith("/screens/auth/EmailVerificationModal.qml"));
        QVERIFY2(!dialogs->data(verification, DialogStack::ClosesOnOutsideClickRole).toBool(),
                 "a click outside leaves the verification dialog open");
        // The click is aimed at the dialog by its id. Because this dialog does not close on an
        // outside click, the row count stays at two.
        Views::instance()->outsideClick(dialogs->data(verification, DialogStack::IdRole).toInt());
        QCOMPARE(dialogs->rowCount(), 2);
    }

    void aNoticeActionRunsAfterItsNoticeClosed() {
        Notice notice;
        notice.title = QStringLiteral("Failed to Load Servers");
        bool showingWhenRun = true;
        // The flag starts true and the action overwrites it, so the check fails if the action
        // never runs or runs while the notice still shows.
        notice.action = Notice::Action{QStringLiteral("Retry"),
                                       [&showingWhenRun] { showingWhenRun = Views::instance()->noticeShowing(); }};
        Views::instance()->showNotice(notice);
        QCOMPARE(Views::instance()->notice().value("actionLabel").toString(), QStringLiteral("Retry"));
        // runNoticeAction closes the notice before it calls the action.
        Views::instance()->runNoticeAction();
        QVERIFY(!showingWhenRun);
        QVERIFY(!Views::instance()->noticeShowing());
    }
};

QTEST_MAIN(AppShellTest)
#include "tst_appshell.moc"
