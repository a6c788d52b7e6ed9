#include "halvovpnapp.h"

#include "app/account/authcontroller.h"
#include "app/connection/clientending.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/windowsdesktopcontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/account/legalservice.h"
#include "app/storage/storageservice.h"
#include "app/backend/versioncheckservice.h"
#include "app/startup/wiring/coreservices.h"

#include <memory>

namespace {
template <class... Types> bool isOneOf(const QObject *object) { return (qobject_cast<const Types *>(object) || ...); }

// What belongs to the whole run and is not built again: the window and tray, the tunnel
// controller, the version check and the legal texts keep their registrations.
bool belongsToTheRun(const Registrable *object) {
    return isOneOf<WindowsDesktopController, WindowsTunController, VersionCheckService, LegalService>(object);
}
} // namespace

QCoro::Task<bool> HalvoVPNApp::_restartAppServices() {
    // A second "Retry" while one restart waits for the store would drop what the first is
    // registering.
    static bool restarting = false;
    if (restarting)
        co_return false;
    restarting = true;
    bool restarted = false;
    logLine(QStringLiteral("🔄 [APP] Attempting to restart app services..."));
    try {
        // The connection's owner goes: what it changed on the machine goes first, rather than
        // being left without an owner.
        co_await ClientEnding::leaveMachineAsFound(QStringLiteral("Restarting the services"));
        ServiceLocator &locator = ServiceLocator::instance();
        // Every object whose registration is dropped is closed, so none runs on unseen beside
        // its successor.
        for (Registrable *object : locator.resetKeeping(belongsToTheRun)) {
            object->onClose();
            object->deleteLater();
        }

        auto opening = std::make_unique<StorageService>();
        co_await opening->init();
        StorageService *storage = locator.put(opening.release());
        locator.put(new AdminService(storage));
        locator.put(CoreServices::makeAuthController());
        locator.put(new ApiService);
        locator.put(CoreServices::makeConnectionTracking());
        locator.put(CoreServices::makeVpnController());
        locator.put(CoreServices::makeNetworkController());
        locator.put(CoreServices::makeServerController());
        logLine(QStringLiteral("✅ [APP] App services restarted"));
        restarted = true;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [APP] Failed to restart app services: %1").arg(errorText(error)));
    }
    restarting = false;
    co_return restarted;
}
