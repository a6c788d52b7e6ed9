/*
 * Tests AppStartup::run end to end, using a temporary folder tree with bundled assets, fake
 * commands and a real QuickMainWindow, and recording the log. The steps run in a fixed order:
 * network cleanup, window set-up, asset extraction, the TUN controller, configuration load,
 * service registration inside a guard, verification and finally the root view. Failures before the
 * guard or inside it are logged and start-up goes on. A missing or blank configuration stops
 * start-up before the services and the root view, and the task's result is then false. Two
 * subclasses throw from registerServices or from show to drive those paths.
 */
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/logger.h"
#include "app/storage/storageservice.h"
#include "app/startup/appstartup.h"
#include "app/core/appconstants.h"
#include "platform/knownfolders.h"
#include "platform/mainwindow.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "support/testing.h"

#include <QQuickView>
#include <QTemporaryDir>

namespace {
// The parent folders are created first. QVERIFY inside this helper records a failure but returns
// only from the helper.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FailingRegistrations : public AppStartup {
public:
    using AppStartup::AppStartup;

protected:
    // The zero-length sleep makes the exception leave a resumed coroutine rather than fire before
    // the first suspension.
    QCoro::Task<> registerServices() override {
        co_await Clock::current().sleep(milliseconds(0));
        throw AppError(QStringLiteral("Preferences store cannot be opened"));
    }
};

class WindowThatCannotShow : public QuickMainWindow {
public:
    // Throwing from show makes the window set-up step fail, so the test can show that this failure
    // does not stop start-up.
    void show() override { throw AppError(QStringLiteral("no display")); }
};
} // namespace

class AppStartupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<FixedFolders> folders;
    std::unique_ptr<FakeCommandRunner> commands;
    std::unique_ptr<QuickMainWindow> window;
    QUrl rootView;

    void writeAssets() {
        // This .env turns the coin flag on, so runsEveryStepInItsFixedOrder can tell that this
        // exact file was loaded.
        write(folders->assetsDir() + "/.env", "BASE_URL=http://127.0.0.1:1\r\nENABLE_COIN_SYSTEM=true\r\n");
        write(folders->assetsDir() + "/windows/drivers/wintun.dll", QByteArray(300000, 'd'));
        write(folders->assetsDir() + "/windows/v2ray/sing-box.exe", "#!/bin/sh\n");
    }
    // A root object exists only once the root view has been loaded into the window.
    bool rootViewRan() const { return window->view()->rootObject() != nullptr; }

private slots:
    void init() {
        root = std::make_unique<QTemporaryDir>();
        folders = std::make_unique<FixedFolders>(root->path());
        commands = std::make_unique<FakeCommandRunner>();
        window = std::make_unique<QuickMainWindow>();
        Platform::setFolders(folders.get());
        Platform::setCommands(commands.get());
        Platform::setWindow(window.get());
        AppConstants::resetForTests();
        // The locator is emptied, so a previous test's registrations cannot pass for this run's.
        ServiceLocator::instance().reset();
        writeAssets();
        write(root->filePath("Root.qml"), "import QtQuick\nItem { objectName: \"root\" }\n");
        rootView = QUrl::fromLocalFile(root->filePath("Root.qml"));
    }
    void cleanup() {
        Platform::setWindow(nullptr);
        Platform::setCommands(nullptr);
        Platform::setFolders(nullptr);
        AppConstants::resetForTests();
    }

    void runsEveryStepInItsFixedOrder() {
        // This network record leads cleanup to report a broken network from a previous crash and
        // then restore it, as the first two expected lines show.
        commands->network.setRecord(1, {}, 1, {});
        LogCapture log;
        AppStartup startup(rootView);
        QVERIFY(awaitTask(startup.run()));
        const QStringList steps = {
            "[CLEANUP] Detected broken network from previous crash",
            "[CLEANUP] Network restored successfully",
            "🖥️ [MAIN] Initializing Windows desktop features...",
            "✅ [MAIN] Windows desktop features initialized",
            "📦 [MAIN] Extracting Windows components...",
            "[EXTRACTOR] All Windows components extracted successfully",
            "✅ [MAIN] Windows components extracted and verified",
            "✅ [MAIN] Windows TUN controller pre-initialized",
            "[CONFIG] Configuration loaded",
            "🚀 [MAIN] === HalvoVPN App Initialization Started ===",
            "✅ [MAIN] Storage service initialized",
            "✅ [MAIN] Server controller initialized",
            "✅ [MAIN] Windows desktop controller initialized",
            "✅ [MAIN] === All Services and Controllers Initialized Successfully ===",
            "✅ [VERIFY] Storage Service: Ready",
            "✅ [VERIFY] All core systems verified",
            "🎉 [MAIN] === HalvoVPN App Initialization Completed Successfully ===",
            "[MAIN] Running the root view",
        };
        // Each step is searched for starting just after the previous match, so a line that only
        // appears earlier counts as out of order. Starting at -1 makes the first search begin at
        // index 0.
        int at = -1;
        for (const QString &step : steps) {
            const int next = log.indexOf(step, at + 1);
            QVERIFY2(next > at, qPrintable("out of order or missing: " + step + "\n" + log.joined()));
            at = next;
        }
        QVERIFY(AppConstants::enableCoinSystem());
        QVERIFY(rootViewRan());
        // Extraction placed sing-box.exe next to the executable.
        QVERIFY(QFileInfo::exists(folders->executableDir() + "/sing-box.exe"));
        QVERIFY(ServiceLocator::instance().isRegistered<WindowsTunController>());
        QVERIFY(ServiceLocator::instance().find<StorageService>()->isOpen());
    }

    void windowIsSetUpBeforeAnyView() {
        AppStartup startup(rootView);
        awaitTask(startup.run());
        QQuickView *view = window->view();
        QCOMPARE(view->size(), QSize(450, 800));
        QCOMPARE(view->minimumSize(), QSize(400, 600));
        QCOMPARE(view->maximumSize(), QSize(1200, 1000));
        QCOMPARE(view->title(), QStringLiteral("HalvoVPN"));
        QVERIFY(view->isVisible());
        QCOMPARE(view->color(), QColor(Qt::transparent));
    }

    void aFailureInsideTheGuardIsLoggedAndStartUpGoesOn() {
        LogCapture log;
        FailingRegistrations startup(rootView);
        QVERIFY(awaitTask(startup.run()));
        // The error line joins the prefix, the word Exception and the message thrown by
        // FailingRegistrations. The two lines right after it must be the stack trace and the
        // notice that start-up continues.
        const int error = log.indexOf("❌ [MAIN] Critical initialization error: Exception: Preferences store cannot be opened");
        QVERIFY2(error >= 0, qPrintable(log.joined()));
        QVERIFY(log.lines().value(error + 1).startsWith("❌ [MAIN] Stack trace: "));
        QCOMPARE(log.lines().value(error + 2), QStringLiteral("⚠️ [MAIN] Continuing with limited functionality..."));
        QVERIFY(!log.contains("All Services and Controllers Initialized Successfully"));
        QVERIFY(!log.contains("[VERIFY]"));
        // The guard is left at the exception, so nothing is registered and no verification runs,
        // yet the root view still loads.
        QVERIFY(!ServiceLocator::instance().isRegistered<StorageService>());
        QVERIFY(rootViewRan());
    }

    void stepsBeforeTheGuardNeverStopStartUp() {
        // Three steps before the guard are broken at once: the missing DLL fails extraction, a
        // powershell command cannot start, and the window throws from show.
        QFile::remove(folders->assetsDir() + "/windows/drivers/wintun.dll");
        commands->failToStart("powershell");
        WindowThatCannotShow brokenWindow;
        Platform::setWindow(&brokenWindow);
        LogCapture log;
        AppStartup startup(rootView);
        QVERIFY(awaitTask(startup.run()));
        QVERIFY(log.contains("❌ [CLEANUP] Failed: "));
        QVERIFY(log.contains("❌ [MAIN] Error initializing Windows desktop: Exception: no display"));
        QVERIFY(log.contains("❌ [MAIN] Windows asset extraction failed: Exception: Failed to extract assets/windows/drivers/wintun.dll"));
        QVERIFY(log.contains("❌ [MAIN] VPN functionality will be unavailable"));
        // The root view was still loaded into the window whose show failed.
        QVERIFY(brokenWindow.view()->rootObject() != nullptr);
        // The fixture window is reinstalled before brokenWindow goes out of scope, so Platform no
        // longer points at it.
        Platform::setWindow(window.get());
    }

    void withoutItsConfigurationStartUpStopsBeforeTheRootView_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("missing .env") << false;
        QTest::newRow("empty .env") << true;
    }
    void withoutItsConfigurationStartUpStopsBeforeTheRootView() {
        QFETCH(bool, present);
        QFile::remove(folders->assetsDir() + "/.env");
        // A file holding only a line break counts as empty, just like a missing one.
        if (present)
            write(folders->assetsDir() + "/.env", "\r\n");
        LogCapture log;
        AppStartup startup(rootView);
        // The task yields false when the configuration cannot be loaded.
        QVERIFY(!awaitTask(startup.run()));
        QVERIFY(window->view()->isVisible()); // the window set-up ran
        QVERIFY(!rootViewRan());
        QVERIFY(log.contains("🛑 [MAIN] Start-up stopped"));
        QVERIFY(!log.contains("Initialization Started"));
        QVERIFY(!AppConstants::isLoaded());
        QVERIFY(!ServiceLocator::instance().isRegistered<StorageService>());
    }

    void viewErrorsReachTheLogThroughTheHook() {
        write(root->filePath("Broken.qml"), "import QtQuick\nItem {\n    width: missingValue * 2\n}\n");
        LogCapture log;
        AppStartup startup(QUrl::fromLocalFile(root->filePath("Broken.qml")));
        QVERIFY(awaitTask(startup.run()));
        const int error = log.indexOf("missingValue is not defined");
        QVERIFY2(error >= 0 && log.lines()[error].startsWith("❌ [MAIN] "), qPrintable(log.joined()));
        QVERIFY(log.lines().value(error + 1).startsWith("🚨 [MAIN] Stack Trace: file://"));
        QVERIFY(log.lines().value(error + 1).contains("Broken.qml:3"));
    }
};

QTEST_MAIN(AppStartupTest)
#include "tst_appstartup.moc"
