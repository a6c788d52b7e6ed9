/*
 * Runs the client's start-up as one coroutine chain: start spawns runDetached, which awaits run
 * and drops its result. run first undoes what an earlier run left (orphaned routes, then a kill
 * switch), shows the window, extracts the tunnel components and registers the TUN controller. It
 * then loads .env and returns false, with no root view, if that fails. Service registration, the
 * error hook and the final verification sit in one try, and the root view runs after it whether or
 * not it caught. registerServices keeps a fixed order because later objects look up earlier ones.
 */
#include "appstartup.h"

#include "app/core/apperror.h"
#include "app/core/tasks.h"
#include "app/account/authcontroller.h"
#include "app/startup/wiring/coreservices.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/windowsdesktopcontroller.h"
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/account/legalservice.h"
#include "app/storage/storageservice.h"
#include "app/backend/versioncheckservice.h"
#include "app/account/vpndisclosureservice.h"
#include "globalerrorhook.h"
#include "viewwiring.h"
#include "app/core/appconstants.h"
#include "app/connection/tunnel/assetextractor.h"
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "app/views/viewsengine.h"
#include "platform/knownfolders.h"
#include "platform/mainwindow.h"
#include "platform/platform.h"
#include "platform/systemtray.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {
// C++ exceptions carry no stack; the failure's type is the best trace there is.
QString traceOf(const std::exception &error) {
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees with std::free. Status
    // 0 means it succeeded; otherwise the raw typeid name is used. typeid on the reference gives
    // the dynamic type, so a thrown AppError yields "not available (AppError)".
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status),
                                                     &std::free);
    return QStringLiteral("not available (%1)")
        .arg(QString::fromLatin1(status == 0 && name ? name.get() : typeid(error).name()));
}
} // namespace

AppStartup::AppStartup(QUrl rootView) : _rootView(std::move(rootView)) {}

// runDetached awaits run and discards its bool, so nothing here learns whether the root view ran.
void AppStartup::start() { spawn(runDetached(), QStringLiteral("[MAIN] Start-up")); }

QCoro::Task<> AppStartup::runDetached() { co_await run(); }

QCoro::Task<bool> AppStartup::run() {
    // The UI toolkit is bound: main created the application object before this runs.
    ViewWiring::connect();
    logLine(QStringLiteral("🔧 [MAIN] Checking for network changes left by an earlier run..."));
    // The route cleanup and the kill-switch recovery come before the window and the configuration,
    // so both happen even when .env later fails to load.
    co_await WindowsNetworkCleanup::cleanupOrphanedRoutes();
    // A kill switch left in force is lifted here, before and apart from the services: a
    // preferences store that cannot open must not leave the machine without its network.
    co_await WindowsKillSwitch::recoverAtStartup();
    // The window is shown before the configuration is loaded, so when _loadConfiguration fails the
    // window stays up with no root view run in it.
    co_await _initializeWindowsDesktop();
    co_await _extractWindowsAssets();
    // This sits outside the try below, so a throw while building the TUN controller leaves run
    // before .env is read.
    registerService<WindowsTunController>([] { return new WindowsTunController; },
                                          QStringLiteral("✅ [MAIN] Windows TUN controller pre-initialized"));

    if (!_loadConfiguration())
        co_return false;
    // The portrait and system-bar hints of mobile shells mean nothing on the desktop.

    logLine(QStringLiteral("🚀 [MAIN] === HalvoVPN App Initialization Started ==="));
    // Registrations finished before a throw stay registered and the rest are skipped. The hook is
    // installed only after registerServices returns, so a failed registration leaves
    // GlobalErrorHook uninstalled.
    try {
        co_await registerServices();
        GlobalErrorHook::install(Platform::window().engine());
        logLine(QStringLiteral("✅ [MAIN] === All Services and Controllers Initialized Successfully ==="));
        co_await _performFinalVerification();
        logLine(QStringLiteral("🎉 [MAIN] === HalvoVPN App Initialization Completed Successfully ==="));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MAIN] Critical initialization error: %1").arg(errorText(error)));
        logLine(QStringLiteral("❌ [MAIN] Stack trace: %1").arg(traceOf(error)));
        logLine(QStringLiteral("⚠️ [MAIN] Continuing with limited functionality..."));
    }
    // Reached after success and after a caught failure alike, so the views start whenever .env
    // loaded.
    _runRootView();
    co_return true;
}

// Storage comes first because registerAdmin locates StorageService and hands it to AdminService.
// The disclosure details are awaited before admin and auth are registered. A throw from that call
// skips every later registration through run's guard.
QCoro::Task<> AppStartup::registerServices() {
    // Each line registers one object after the ones it looks up.
    co_await registerStorage();
    registerService<VersionCheckService>([] { return new VersionCheckService; },
                                         QStringLiteral("✅ [MAIN] Version check service initialized"));
    const OrderedJson disclosure = co_await VpnDisclosureService::getDisclosureDetails();
    logLine(QStringLiteral("📋 [MAIN] Disclosure status: ") + QString::fromUtf8(disclosure.toJson(0)));
    registerAdmin();
    registerService<AuthController>(&CoreServices::makeAuthController,
                                    QStringLiteral("✅ [MAIN] Auth controller initialized"));
    registerService<ApiService>([] { return new ApiService; }, QStringLiteral("✅ [MAIN] API service initialized"));
    registerService<ConnectionTrackingService>(&CoreServices::makeConnectionTracking,
                                               QStringLiteral("✅ [MAIN] Connection tracking service initialized"));
    registerService<VpnController>(&CoreServices::makeVpnController,
                                   QStringLiteral("✅ [MAIN] VPN controller initialized"));
    registerService<NetworkController>(&CoreServices::makeNetworkController,
                                       QStringLiteral("✅ [MAIN] Network controller initialized"));
    registerService<ServerController>(&CoreServices::makeServerController,
                                      QStringLiteral("✅ [MAIN] Server controller initialized"));
    registerService<LegalService>([] { return new LegalService; }, QStringLiteral("✅ [MAIN] Legal service initialized"));
    registerService<WindowsDesktopController>(
        [] { return new WindowsDesktopController(std::make_unique<QtSystemTray>()); },
        QStringLiteral("✅ [MAIN] Windows desktop controller initialized"));
}

// initializeAdminServices is spawned, not awaited. The login may still be running when
// _performFinalVerification reads isLoggedIn and logs "Not Authenticated". If an AdminService is
// registered already, registerService returns that one and the initialization is spawned on it.
void AppStartup::registerAdmin() {
    auto *storage = locate<StorageService>();
    auto *admin = registerService<AdminService>([storage] { return new AdminService(storage); },
                                                QStringLiteral("✅ [MAIN] Admin service registered"));
    // The service login and its timers run in the background while start-up goes on.
    spawn(admin->initializeAdminServices(), QStringLiteral("[MAIN] Admin services"));
    logLine(QStringLiteral("✅ [MAIN] App initialization proceeding - admin auth running in background"));
}

// init is awaited before registration, so objects registered later find storage that has finished
// init. If init throws, the unique_ptr deletes the object and nothing is registered. release hands
// the object to the locator through the factory.
QCoro::Task<> AppStartup::registerStorage() {
    if (ServiceLocator::instance().isRegistered<StorageService>())
        co_return;
    // Registered only once its preferences are open: everything after it reads them.
    auto storage = std::make_unique<StorageService>();
    co_await storage->init();
    registerService<StorageService>([&storage] { return storage.release(); },
                                    QStringLiteral("✅ [MAIN] Storage service initialized"));
}

// The starting size of 450×800 lies inside the minimum of 400×600 and the maximum of 1200×1000 set
// after it. A throw from any step skips the remaining steps, is logged and does not stop start-up.
QCoro::Task<> AppStartup::_initializeWindowsDesktop() {
    logLine(QStringLiteral("🖥️ [MAIN] Initializing Windows desktop features..."));
    try {
        MainWindow &window = Platform::window();
        window.setTitle(QStringLiteral("HalvoVPN"));
        window.resize(QSize(450, 800));
        window.centre();
        window.setMinimumSize(QSize(400, 600));
        window.setMaximumSize(QSize(1200, 1000));
        window.setTransparentBackground();
        window.show();
        window.focus();
        logLine(QStringLiteral("✅ [MAIN] Windows desktop features initialized"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MAIN] Error initializing Windows desktop: %1").arg(errorText(error)));
    }
    co_return;
}

// Neither a failed verification nor an exception stops start-up: both are only logged, and the TUN
// controller is still registered afterwards.
QCoro::Task<> AppStartup::_extractWindowsAssets() {
    logLine(QStringLiteral("📦 [MAIN] Extracting Windows components..."));
    try {
        co_await AssetExtractor::extractWindowsComponents();
        if (co_await AssetExtractor::verifyExtractedComponents()) {
            logLine(QStringLiteral("✅ [MAIN] Windows components extracted and verified"));
        } else {
            logLine(QStringLiteral("⚠️ [MAIN] Windows component verification failed"));
            logLine(QStringLiteral("⚠️ [MAIN] VPN functionality may be limited"));
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MAIN] Windows asset extraction failed: %1").arg(errorText(error)));
        logLine(QStringLiteral("❌ [MAIN] VPN functionality will be unavailable"));
    }
}

// Any std::exception from AppConstants::load becomes false, which makes run return before it
// registers services or runs the root view.
bool AppStartup::_loadConfiguration() {
    const QString path = Platform::folders().assetsDir() + QStringLiteral("/.env");
    try {
        AppConstants::load(path);
        return true;
    } catch (const std::exception &error) {
        // A deliberate stop: without its configuration the client can reach nothing.
        logLine(QStringLiteral("❌ [MAIN] Configuration could not be loaded: %1").arg(errorText(error)));
        logLine(QStringLiteral("🛑 [MAIN] Start-up stopped: HalvoVPN needs its .env configuration"));
        return false;
    }
}

// No exception leaves this method: a throw is logged and the remaining checks are skipped. When a
// registered StorageService is not open, neither the ServerController count nor "All core systems
// verified" is logged.
QCoro::Task<> AppStartup::_performFinalVerification() {
    try {
        // Each check only for a registered type.
        ServiceLocator &locator = ServiceLocator::instance();
        if (locator.isRegistered<AdminService>()) {
            const QVariantMap status = co_await locator.find<AdminService>()->getAdminStatus();
            const bool loggedIn = status.value(QStringLiteral("isLoggedIn")).toBool();
            logLine(QStringLiteral("✅ [VERIFY] Admin Service: %1")
                        .arg(loggedIn ? QStringLiteral("Authenticated") : QStringLiteral("Not Authenticated")));
        }
        // find is called only after isRegistered, so an unregistered storage type is skipped
        // rather than looked up.
        if (auto *storage = locator.isRegistered<StorageService>() ? locator.find<StorageService>() : nullptr) {
            if (!storage->isOpen())
                throw AppError(QStringLiteral("Storage service preferences are not open"));
            logLine(QStringLiteral("✅ [VERIFY] Storage Service: Ready"));
        }
        if (locator.isRegistered<ServerController>())
            logLine(QStringLiteral("✅ [VERIFY] Server Controller: Registered (%1 servers loaded)")
                        .arg(locator.find<ServerController>()->allServers().size()));
        logLine(QStringLiteral("✅ [VERIFY] All core systems verified"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [VERIFY] Error during verification: %1").arg(errorText(error)));
    }
    co_return;
}

// The engine is prepared before the root view is built. runRootView returns a list of error
// strings, each logged, and an empty list logs nothing.
void AppStartup::_runRootView() {
    logLine(QStringLiteral("🎨 [MAIN] Running the root view (initial route /disclosure)"));
    ViewsEngine::prepare(Platform::window().engine());
    for (const QString &error : Platform::window().runRootView(_rootView))
        logLine(QStringLiteral("❌ [MAIN] The root view could not be built: %1").arg(error));
}
