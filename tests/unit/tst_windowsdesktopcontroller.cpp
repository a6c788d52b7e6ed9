/*
 * Tests the Windows desktop controller through fakes: a fake tray, a fake main window, and a
 * VpnControllerWorld that supplies the command runner, manual clock, folders, views and
 * tunnel/account fakes. Each init builds a fresh world in a temporary directory and registers its
 * VpnController in the ServiceLocator. Each test's start() then registers the desktop controller
 * with a fake tray and settles the clock, so its registry query, tray setup, menu build and status
 * watch complete. Tests fire tray events, menu triggers and window events, advance the clock, then
 * check window visibility, tooltip, menu, prompts and tunnel counters. cleanup removes the
 * services controller-first and flushes deferred deletions, so no controller from an earlier test
 * is still listening.
 */
#include "app/account/authcontroller.h"
#include "app/connection/windowsdesktopcontroller.h"
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/core/servicelocator.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "app/connection/killswitch/killswitchstate.h"
#include "app/core/startupgate.h"
#include "support/clientfolders.h"
#include "support/fakemainwindow.h"
#include "support/fakesystemtray.h"
#include "support/serverfixtures.h"
#include "support/storagefixture.h"
#include "support/testing.h"
#include "support/vpncontrollerworld.h"

#include <QApplication>
#include <QIcon>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {
// Server address shared by the selected server's share link and the kill switch enable, so both
// refer to the same host.
const QString kServer = QStringLiteral("203.0.113.10");
// Expected tray labels in menu order, eleven in all; "---" marks a separator, and the first entry
// is the title, which the menu test expects disabled and without an action.
const QStringList kMenu = {"HalvoVPN",    "---",          "Connect VPN", "Disconnect VPN", "---", "Enable Auto-start",
                           "---",         "Show Window",  "Hide to Tray", "---",           "Exit"};

// Returns the first visible QMessageBox among the top-level widgets, or nullptr when none is open.
// The auto-start tests poll it with QTRY because the box only appears after the registry command
// has run on the event loop.
QMessageBox *openMessageBox() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}
} // namespace

class WindowsDesktopControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    // Owns the fakes: runner, clock, folders, env and views. It also holds the VpnController until
    // init moves that into the ServiceLocator.
    std::unique_ptr<VpnControllerWorld> world;
    // Handed to Platform::setWindow in init; cleanup clears the platform pointer before destroying
    // it, so nothing is left pointing at a freed window.
    std::unique_ptr<FakeMainWindow> window;
    // Owned by the ServiceLocator once registered. It is reassigned when a test replaces the
    // controller.
    VpnController *vpn = nullptr;
    // Owned by the desktop controller, because start() moves the fake into it; only the raw
    // pointer stays with the test.
    FakeSystemTray *tray = nullptr;
    // Owned by the ServiceLocator; tests that remove the controller must not use it afterwards.
    WindowsDesktopController *desktop = nullptr;

    FakeCommandRunner &runner() { return world->runner; }
    ManualClock &clock() { return world->clock; }

    // Registers the controller and lets its start (tray, menu, status watch) finish.
    void start(bool trayAvailable = true) {
        // Availability is set before the fake is handed over, because the controller decides
        // during its start whether a tray can be set up.
        auto fake = std::make_unique<FakeSystemTray>();
        fake->available = trayAvailable;
        tray = fake.get();
        // put takes ownership and returns the raw pointer. The tray travels inside the controller,
        // so it lives exactly as long as the controller does.
        desktop = ServiceLocator::instance().put<WindowsDesktopController>(new WindowsDesktopController(std::move(fake)));
        // The controller's start is asynchronous: tray setup waits on the auto-start registry
        // query, as the held-query test shows. Settling lets it finish before the test acts.
        ManualClock::settle();
    }

    // Selects a Frankfurt fixture server (id "7") whose share link points at kServer, so a Connect
    // from the tray has a target.
    void selectServer() { vpn->setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("7"), ServerFixtures::vmessLink(kServer)).forConnection()); }

private slots:
    void init() {
        // A fresh temporary directory per test keeps folders, state and storage from leaking
        // between tests.
        root = std::make_unique<QTemporaryDir>();
        world = std::make_unique<VpnControllerWorld>(root->path());
        // Places an empty tunnel executable where the client expects it. Only the file's existence
        // is needed, not working contents.
        QVERIFY(ClientFolders::placeEmptySingBox(world->folders));
        // The auto-start query answers "not found", so the menu offers "Enable Auto-start", as
        // kMenu expects.
        runner().on(QStringLiteral("reg query"), CommandResult{1, {}, QStringLiteral("ERROR: not found")});
        // The server reachability test answers True, so connects and kill switch enables are not
        // refused for reachability.
        runner().on(QStringLiteral("Test-NetConnection"), CommandResult{0, QStringLiteral("True\r\n"), {}});
        window = std::make_unique<FakeMainWindow>();
        Platform::setWindow(window.get());
        // Marks the start-up gate as passed so tray connects go through. The gate test resets it
        // to show the opposite.
        StartupGate::markPassed();
        // Clears any service left over before this test's VpnController is registered.
        ServiceLocator::instance().reset();
        // Moves the VpnController out of the world into the locator; world->vpn is empty from here
        // on.
        vpn = ServiceLocator::instance().put<VpnController>(world->vpn.release());
        ManualClock::settle();
    }
    void cleanup() {
        // The desktop controller goes first, so it stops watching the VpnController before that
        // controller is removed.
        ServiceLocator::instance().remove<WindowsDesktopController>();
        // Removing the AuthController here covers the slider-gate test, which registers one; other
        // tests have none to remove.
        ServiceLocator::instance().remove<AuthController>();
        ServiceLocator::instance().remove<VpnController>();
        ManualClock::settle();
        // Removed services are deleted through deferred deletion, so posted DeferredDelete events
        // are flushed before the locator is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServiceLocator::instance().reset();
        // The close-button kill switch test leaves a state file; removing it keeps the next test
        // from seeing an active kill switch.
        QFile::remove(KillSwitchState::path());
        StartupGate::resetForTests();
        // The platform pointer is cleared before the window itself is reset just below.
        Platform::setWindow(nullptr);
        window.reset();
        world.reset();
    }

    // --- tray ----------------------------------------------------------------------------

    void theTrayMenuHoldsElevenEntriesInOrder() {
        start();
        // With the registry answer in hand and a tray available, setup completes within start().
        QVERIFY(desktop->isTrayInitialized());
        QCOMPARE(tray->labels(), kMenu);
        // Every non-separator entry must be enabled except the title.
        for (const TrayMenuEntry &entry : tray->menu)
            if (!entry.isSeparator)
                QCOMPARE(entry.enabled, entry.label != QLatin1String("HalvoVPN"));
        // The title entry is a label only, with no action behind it.
        QVERIFY(!tray->entry("HalvoVPN")->action);
        QCOMPARE(tray->toolTip, QStringLiteral("HalvoVPN - Secure VPN Connection"));
        // The controller has asked the window to intercept its close button, which the close tests
        // rely on.
        QVERIFY(window->isPreventClose());
    }

    void theIconIsTheDocumentsFileWhenPresentElseTheBundledOne() {
        start();
        // No icon file exists in the documents folder yet, so the bundled application icon is
        // used, and it must load as a real QIcon.
        QCOMPARE(tray->iconPath, AppConstants::kAppIcon);
        QVERIFY(!QIcon(tray->iconPath).isNull());
        // Removes the first controller so the second start() builds a new one that looks for the
        // icon again.
        ServiceLocator::instance().remove<WindowsDesktopController>();

        // The icon the controller prefers sits in the application's folder under the user's
        // documents directory.
        const QString own = world->folders.documentsDir() + "/HalvoVPN/icon.ico";
        QDir().mkpath(QFileInfo(own).absolutePath());
        // An empty file is enough: the choice depends only on the file being present, as this test
        // shows.
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        start();
        QCOMPARE(tray->iconPath, own);
    }

    void theTooltipFollowsTheConnection_data() {
        QTest::addColumn<VpnStatus>("status");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("connecting") << VpnStatus::Connecting << "HalvoVPN - Connecting...";
        // Establishing and Disconnecting fall back to the generic "Secure VPN" tooltip; only
        // Connecting, Connected and Disconnected get their own text.
        QTest::newRow("establishing") << VpnStatus::Establishing << "HalvoVPN - Secure VPN";
        QTest::newRow("connected") << VpnStatus::Connected << "HalvoVPN - Connected";
        QTest::newRow("disconnecting") << VpnStatus::Disconnecting << "HalvoVPN - Secure VPN";
    }
    void theTooltipFollowsTheConnection() {
        QFETCH(VpnStatus, status);
        QFETCH(QString, toolTip);
        start();
        // The tooltip is checked right after the status change, without settling, so the update
        // happens synchronously on the status signal.
        vpn->setStatus(status);
        QCOMPARE(tray->toolTip, toolTip);
        vpn->setStatus(VpnStatus::Disconnected);
        QCOMPARE(tray->toolTip, QStringLiteral("HalvoVPN - Disconnected"));
    }

    void aStatusChangeBeforeTheTrayIsSetUpKeepsTheFirstTooltip() {
        // Holding the registry query keeps tray setup from finishing, which opens the window in
        // which a status change arrives before the tray exists.
        runner().hold(QStringLiteral("reg query"));
        start();
        QVERIFY(!desktop->isTrayInitialized());
        // This change arrives before setup ends and is not replayed afterwards.
        vpn->setStatus(VpnStatus::Connecting);
        runner().release();
        ManualClock::settle();
        QVERIFY(desktop->isTrayInitialized());
        // The tray keeps its initial tooltip rather than "Connecting..."; only changes after setup
        // reach it.
        QCOMPARE(tray->toolTip, QStringLiteral("HalvoVPN - Secure VPN Connection"));
        vpn->setStatus(VpnStatus::Connected);
        QCOMPARE(tray->toolTip, QStringLiteral("HalvoVPN - Connected"));
    }

    void aClickTogglesTheWindowAndARightClickPopsUpTheMenu() {
        start();
        // The window starts visible, so the first click hides it to the tray and the second brings
        // it back.
        tray->send(SystemTray::Event::Click);
        QVERIFY(!window->visible);
        QVERIFY(desktop->isMinimizedToTray());
        tray->send(SystemTray::Event::Click);
        QVERIFY(window->visible);
        QVERIFY(desktop->isWindowVisible());
        QVERIFY(!desktop->isMinimizedToTray());
        tray->send(SystemTray::Event::RightClick);
        // A right-click opens the menu once and does not touch the window.
        QCOMPARE(tray->popUps, 1);
    }

    void showAndHideEntries() {
        start();
        QVERIFY(tray->trigger("Hide to Tray"));
        QVERIFY(!window->visible);
        QVERIFY(!desktop->isWindowVisible());
        QVERIFY(desktop->isMinimizedToTray());
        QVERIFY(tray->trigger("Show Window"));
        QVERIFY(window->visible);
        // Show Window also gives the window focus, exactly once.
        QCOMPARE(window->focuses, 1);
        QVERIFY(desktop->isWindowVisible());
        QVERIFY(!desktop->isMinimizedToTray());
    }

    void withoutATrayTheWindowStaysUsable() {
        // The capture starts before start() because the tray error is logged during setup.
        LogCapture log;
        start(false);
        QVERIFY(!desktop->isTrayInitialized());
        QVERIFY(log.contains("Error setting up system tray: Exception: No system tray is available on this desktop"));
        // Hidden with no icon to bring it back, the window would be lost: the close ends the client.
        window->events().closeRequested();
        // With no tray, the close request destroys the window instead of hiding it.
        QVERIFY(window->destroyed);
    }

    // --- connect and disconnect ----------------------------------------------------------

    void connectFromTheTrayTakesTheSliderGate_data() {
        QTest::addColumn<QString>("plan");       // empty: nobody signed in
        QTest::addColumn<bool>("adsBasedAccess");
        QTest::addColumn<int>("coins");
        QTest::addColumn<QString>("prompt");     // "login", "upgrade", "coins" or empty
        QTest::addColumn<bool>("connects");
        // Visitors get the login prompt whatever the ads flag or coin count.
        QTest::newRow("visitor") << "" << false << 0 << "login" << false;
        QTest::newRow("visitor, ads-based access on") << "" << true << 100 << "login" << false;
        // A signed-in free plan gets the upgrade prompt when ads-based access is off, and the
        // coins dialog when it is on but the balance is 10.
        QTest::newRow("no plan, ads-based access off") << "free" << false << 100 << "upgrade" << false;
        QTest::newRow("no plan, too few coins") << "free" << true << 10 << "coins" << false;
        // A paid plan connects with no prompt and no coins.
        QTest::newRow("member") << "1_month" << false << 0 << "" << true;
    }
    void connectFromTheTrayTakesTheSliderGate() {
        QFETCH(QString, plan);
        QFETCH(bool, adsBasedAccess);
        QFETCH(int, coins);
        QFETCH(QString, prompt);
        QFETCH(bool, connects);
        // Sets the feature flags before anything starts, so the gate reads this row's values; the
        // coin system is on in every row.
        AppConstants::loadFromText(QByteArray("ENABLE_ADS_BASED_VPN_ACCESS=") + (adsBasedAccess ? "true" : "false") +
                                   "\nENABLE_COIN_SYSTEM=true\n");
        // Gives the StorageService its own folders for this test.
        StorageFixture storageFolders;
        StorageService *storage = nullptr;
        // Only signed-in rows register storage and an AuthController; visitor rows have neither.
        if (!plan.isEmpty()) {
            storage = new StorageService;
            awaitTask(storage->init());
            ServiceLocator::instance().put<StorageService>(storage);
            auto *auth = ServiceLocator::instance().put<AuthController>(new AuthController);
            auth->setCurrentUser(User::fromJson(QJsonObject{{"user_name", "u"},
                                                            {"active_membership_plan", plan},
                                                            {"membership_status", "active"},
                                                            {"membership_expiry_date", "2026-06-01"},
                                                            {"rewarded_coins", coins}}));
            // The account fake mirrors the signed-in user, so the connect side sees the same plan
            // and coins as the UI side.
            world->env->accountFake.user = VpnAccount::Snapshot{QStringLiteral("active"), plan, coins};
        }
        selectServer();
        start();
        // Hiding first makes the window's visibility afterwards show whether a refusal brought it
        // back.
        QVERIFY(tray->trigger("Hide to Tray"));
        QVERIFY(tray->trigger("Connect VPN"));
        // One second of manual time lets the asynchronous connect or refusal run to its end.
        clock().advance(1s);

        QCOMPARE(world->views.loginPrompts,
                 prompt == "login" ? QStringList{"VPN Access Required"} : QStringList{});
        QCOMPARE(world->views.upgradePrompts, prompt == "upgrade" ? 1 : 0);
        QCOMPARE(world->views.coinsDialogs.size(), prompt == "coins" ? 1 : 0);
        // A refusal brings the window up with its prompt; a connection leaves it in the tray.
        QCOMPARE(window->visible, !prompt.isEmpty());
        QCOMPARE(world->env->tunnelFake.connects, connects ? 1 : 0);
        // No row deducts coins, even the rows that connect or refuse for lack of coins.
        QCOMPARE(world->env->accountFake.deductions, 0);

        // Local teardown: cleanup does not remove the StorageService, so this test removes the
        // controller and auth first, flushes their deletion, then removes storage and flushes
        // again.
        ServiceLocator::instance().remove<WindowsDesktopController>();
        ServiceLocator::instance().remove<AuthController>();
        ManualClock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (storage) {
            ServiceLocator::instance().remove<StorageService>();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void connectWhileConnectedDisconnectsAndInBetweenDoesNothing() {
        start();
        vpn->setStatus(VpnStatus::Connecting);
        // Connect while already connecting is ignored: the status stays and nothing is torn down.
        QVERIFY(tray->trigger("Connect VPN"));
        clock().advance(1s);
        QCOMPARE(vpn->status(), VpnStatus::Connecting);
        QCOMPARE(world->env->tunnelFake.disconnects, 0);

        vpn->setStatus(VpnStatus::Connected);
        // Connect while connected acts as a disconnect; five seconds lets the teardown reach
        // Disconnected.
        QVERIFY(tray->trigger("Connect VPN"));
        clock().advance(5s);
        QCOMPARE(vpn->status(), VpnStatus::Disconnected);
        // This toggle-off path shows no login prompt.
        QVERIFY(world->views.loginPrompts.isEmpty());
    }

    void disconnectFromTheTray_data() {
        QTest::addColumn<VpnStatus>("status");
        QTest::addColumn<bool>("tearsDown");
        // From Disconnected there is nothing to tear down, so no Disconnecting status is emitted,
        // yet the status still reads Disconnected.
        QTest::newRow("disconnected") << VpnStatus::Disconnected << false;
        QTest::newRow("connecting") << VpnStatus::Connecting << true;
        QTest::newRow("connected") << VpnStatus::Connected << true;
    }
    void disconnectFromTheTray() {
        QFETCH(VpnStatus, status);
        QFETCH(bool, tearsDown);
        start();
        vpn->setStatus(status);
        // The spy is attached after the status is set, so it records only what the Disconnect
        // trigger causes.
        QSignalSpy changes(vpn, &VpnController::statusChanged);
        QVERIFY(tray->trigger("Disconnect VPN"));
        clock().advance(5s);
        QCOMPARE(vpn->status(), VpnStatus::Disconnected);
        QCOMPARE(changes.contains(QVariantList{QVariant::fromValue(VpnStatus::Disconnecting)}), tearsDown);
    }

    void exitTakesTheConnectionDownThenEndsTheClient() {
        start();
        vpn->setStatus(VpnStatus::Connected);
        // Captured after start() so that only exit-time messages are searched.
        LogCapture log;
        QVERIFY(tray->trigger("Exit"));
        clock().advance(1s);
        QVERIFY(window->destroyed);
        QVERIFY(log.contains("Application exit requested"));
        QCOMPARE(vpn->status(), VpnStatus::Disconnected);
        // Exit runs the tunnel's shutdown exactly once before the window is destroyed.
        QCOMPARE(world->env->tunnelFake.shutDowns, 1);
    }

    // Before the start-up gate has passed (the update wall, the disclosure) nothing connects.
    void connectBeforeTheStartUpGatePassedOnlyShowsTheWindow() {
        // Overrides init's markPassed, so this test runs with the gate closed.
        StartupGate::resetForTests();
        // A paid plan, so the gate is the only thing that could stop the connect.
        world->env->accountFake.user = VpnAccount::Snapshot{QStringLiteral("active"), QStringLiteral("1_month"), 0};
        selectServer();
        start();
        QVERIFY(tray->trigger("Hide to Tray"));
        QVERIFY(tray->trigger("Connect VPN"));
        clock().advance(1s);
        // The window comes up but no connect, prompt or dialog follows.
        QVERIFY(window->visible);
        QCOMPARE(world->env->tunnelFake.connects, 0);
        QCOMPARE(vpn->status(), VpnStatus::Disconnected);
        QVERIFY(world->views.loginPrompts.isEmpty());
        QVERIFY(world->views.dialogs.isEmpty());
    }

    void afterARestartOfTheServicesTheTrayDrivesTheNewVpnController() {
        start();
        // Removes the original VpnController and flushes its deletion, so the old instance is
        // really gone before the new one arrives.
        ServiceLocator::instance().remove<VpnController>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *env = new FakeVpnEnvironment;
        // A replacement controller on a bare fake environment is registered under the same type.
        vpn = ServiceLocator::instance().put<VpnController>(new VpnController(std::unique_ptr<VpnEnvironment>(env)));
        ManualClock::settle();
        vpn->setStatus(VpnStatus::Connecting);

        // The tray's Disconnect reaches the replacement, and the tooltip follows its status
        // signals: the controller keeps working after the service swap.
        QVERIFY(tray->trigger("Disconnect VPN"));
        clock().advance(5s);
        QCOMPARE(vpn->status(), VpnStatus::Disconnected);
        QCOMPARE(tray->toolTip, QStringLiteral("HalvoVPN - Disconnected"));
        vpn->setStatus(VpnStatus::Connected);
        QCOMPARE(tray->toolTip, QStringLiteral("HalvoVPN - Connected"));
    }

    // --- window ------------------------------------------------------------------------------

    void theCloseButtonHidesToTheTrayWithoutTheKillSwitch() {
        start();
        LogCapture log;
        // With no kill switch active, the close button only hides the window to the tray.
        window->events().closeRequested();
        QVERIFY(!window->visible);
        QVERIFY(!window->destroyed);
        QVERIFY(desktop->isMinimizedToTray());
        QVERIFY(log.contains("Window close button clicked - minimizing to tray"));
        // Even after a second the window survives; only the tray click below brings it back.
        clock().advance(1s);
        QVERIFY(!window->destroyed);
        tray->send(SystemTray::Event::Click);
        QVERIFY(window->visible);
    }

    void theCloseButtonLiftsTheKillSwitchThenEndsTheClientAfter500Ms() {
        // Turns the kill switch on directly, before the controller starts, so the close finds it
        // active.
        awaitTask(vpn->killSwitch().enable(kServer, VmessLink::read(ServerFixtures::vmessLink(kServer))));
        QVERIFY(vpn->isKillSwitchActive());
        start();
        // Clears the recorded commands so the firewall check below counts only calls made by the
        // close.
        runner().clear();
        LogCapture log;
        window->events().closeRequested();
        // The lift runs asynchronously, so the clock is settled and the kill switch is then polled
        // until it reports inactive.
        ManualClock::settle();
        QTRY_VERIFY_WITH_TIMEOUT(!vpn->isKillSwitchActive(), kHangLimitMs);
        QVERIFY(log.contains("Kill switch is active - cleaning up before close"));
        // The lift restored the firewall profiles through Set-NetFirewallProfile.
        QVERIFY(runner().count("Set-NetFirewallProfile") > 0);
        QVERIFY(!window->destroyed);
        // The window is destroyed exactly 500 ms after the close: still alive at 499 ms, gone one
        // millisecond later.
        clock().advance(499ms);
        QVERIFY(!window->destroyed);
        clock().advance(1ms);
        QVERIFY(window->destroyed);
        QVERIFY(window->visible); // not hidden to the tray on this road
        QCOMPARE(vpn->status(), VpnStatus::Disconnected);
        // The tunnel's close step ran before the window went.
        QCOMPARE(world->env->tunnelFake.shutDowns, 1);
    }

    void minimiseAndRestore() {
        start();
        QVERIFY(tray->trigger("Hide to Tray"));
        QVERIFY(tray->trigger("Show Window"));
        window->events().minimized();
        QVERIFY(!desktop->isWindowVisible());
        QVERIFY(!desktop->isMinimizedToTray());
        window->events().restored();
        QVERIFY(desktop->isWindowVisible());
        QVERIFY(!desktop->isMinimizedToTray());
    }

    void theCloseHookStopsListeningAndRemovesTheTray() {
        start();
        // Removing the controller destroys the tray and drops the close interception.
        ServiceLocator::instance().remove<WindowsDesktopController>();
        QVERIFY(tray->destroyed);
        QVERIFY(!window->isPreventClose());
        // Without interception, the close request no longer hides the window, so it stays visible.
        window->events().closeRequested();
        QVERIFY(window->visible);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- start at log-on --------------------------------------------------------------------

    void enablingWritesTheRunValueAndTellsTheUser() {
        start();
        QVERIFY(tray->trigger("Enable Auto-start"));
        // Settling lets the registry write run before the test looks for the result box.
        ManualClock::settle();
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openMessageBox()) != nullptr, kHangLimitMs);
        QCOMPARE(box->text(), QStringLiteral("HalvoVPN will start automatically with Windows"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Auto-start Enabled"));
        // The run value holds the client's own executable path, with native separators and in
        // quotes.
        const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        QVERIFY(runner().lines().contains("reg add " + WindowsDesktopController::kRunKey + " /v HalvoVPN /t REG_SZ /d \"" +
                                          path + "\" /f"));
        // The menu waits for the box to close.
        QCOMPARE(tray->menuBuilds, 1);
        // Closing the box lets the menu be built a second time.
        box->accept();
        QTRY_COMPARE_WITH_TIMEOUT(tray->menuBuilds, 2, kHangLimitMs);
    }

    void aFailedWriteTellsTheUserOfTheError() {
        // The registry write is refused with this error text.
        runner().on(QStringLiteral("reg add"), CommandResult{1, {}, QStringLiteral("ERROR: Access is denied.")});
        start();
        LogCapture log;
        QVERIFY(tray->trigger("Enable Auto-start"));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openMessageBox()) != nullptr, kHangLimitMs);
        QCOMPARE(box->text(), QStringLiteral("Failed to enable auto-start functionality"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Auto-start Error"));
        // The command's error text is logged alongside the failure message shown to the user.
        QVERIFY(log.contains("Registry modification failed: ERROR: Access is denied."));
        box->accept();
        QTRY_COMPARE_WITH_TIMEOUT(tray->menuBuilds, 2, kHangLimitMs);
    }

    void disablingAValueThatIsNotThereShowsNoBox() {
        // Deleting a value that was never written fails with "not found".
        runner().on(QStringLiteral("reg delete"), CommandResult{1, {}, QStringLiteral("ERROR: not found")});
        start();
        LogCapture log;
        // Calls disableAutoStart directly, since the menu offers enabling in this state.
        awaitTask(desktop->disableAutoStart());
        QVERIFY(runner().lines().contains("reg delete " + WindowsDesktopController::kRunKey + " /v HalvoVPN /f"));
        // This failure is logged as normal and shows the user no box.
        QVERIFY(log.contains("Auto-start entry may not exist (normal if never enabled)"));
        QVERIFY(!openMessageBox());
    }
};

// QTEST_MAIN sets up a QApplication, which the message boxes and icons in these tests need.
QTEST_MAIN(WindowsDesktopControllerTest)
#include "tst_windowsdesktopcontroller.moc"
