#include "halvovpnapp.h"

#include "app/controllers/authcontroller.h"
#include "app/controllers/networkcontroller.h"
#include "app/controllers/servercontroller.h"
#include "app/controllers/vpncontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/services/adminservice.h"
#include "app/services/apiservice.h"
#include "app/services/connectiontrackingservice.h"
#include "app/services/storageservice.h"
#include "app/startup/coreservices.h"

#include <memory>

namespace {
template <class... Types> bool isOneOf(QObject *object) { return (qobject_cast<Types *>(object) || ...); }

// The dropped objects whose types the restart registers anew are closed (their timers,
// polls and heartbeats stop), so no two of them run side by side. The others stay as they
// are: the restart does not register their types again.
void closeReplaced(const std::vector<Registrable *> &dropped) {
    for (Registrable *object : dropped) {
        if (!isOneOf<StorageService, AdminService, AuthController, ApiService, ConnectionTrackingService, VpnController,
                      NetworkController, ServerController>(object))
            continue;
        object->onClose();
        object->deleteLater();
    }
}
} // namespace

QCoro::Task<> HalvoVPNApp::_restartAppServices() {
    // A second "Retry" while one restart waits for the store would drop what the first is
    // registering.
    static bool restarting = false;
    if (restarting)
        co_return;
    restarting = true;
    logLine(QStringLiteral("🔄 [APP] Attempting to restart app services..."));
    try {
        ServiceLocator &locator = ServiceLocator::instance();
        const std::vector<Registrable *> dropped = locator.objects();
        locator.reset();
        closeReplaced(dropped);

        auto opening = std::make_unique<StorageService>();
        co_await opening->init();
        StorageService *storage = locator.put(opening.release());
        locator.put(new AdminService(storage));
        locator.put(CoreServices::makeAuthController());
        locator.put(new ApiService);
        locator.put(CoreServices::makeConnectionTracking());
        locator.put(CoreServices::makeVpnController());
        locator.put(CoreServices::makeNetworkController());
        locator.put(new ServerController);
        logLine(QStringLiteral("✅ [APP] App services restarted"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [APP] Failed to restart app services: %1").arg(errorText(error)));
    }
    restarting = false;
}
