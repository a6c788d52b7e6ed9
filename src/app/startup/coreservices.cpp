/*
 * Builds the objects that start-up, route bindings and the service restart construct on demand,
 * each returned as a new raw pointer for the caller to register. AuthController,
 * ConnectionTrackingService and ServerController get their LocatorHooks before they are returned.
 * VpnController and NetworkController each receive their environment or transport as a unique_ptr.
 */
#include "coreservices.h"

#include "app/controllers/authcontroller.h"
#include "app/controllers/locatorhooks.h"
#include "app/controllers/locatorvpnenvironment.h"
#include "app/controllers/networkcontroller.h"
#include "app/controllers/servercontroller.h"
#include "app/controllers/vpncontroller.h"
#include "app/services/connectiontrackingservice.h"
#include "app/services/httplookuptransport.h"

#include <memory>

namespace CoreServices {

AuthController *makeAuthController() {
    auto *auth = new AuthController;
    auth->setConnectionHooks(LocatorHooks::connection());
    auth->setServerListHooks(LocatorHooks::serverList());
    return auth;
}

ConnectionTrackingService *makeConnectionTracking() {
    auto *tracking = new ConnectionTrackingService;
    tracking->setForcedDisconnect(LocatorHooks::forcedDisconnect());
    return tracking;
}

// A new LocatorVpnEnvironment is made on each call, so every rebuilt VpnController gets its own.
VpnController *makeVpnController() { return new VpnController(std::make_unique<LocatorVpnEnvironment>()); }

NetworkController *makeNetworkController() { return new NetworkController(std::make_unique<HttpLookupTransport>()); }

ServerController *makeServerController() {
    auto *servers = new ServerController;
    servers->setHooks(LocatorHooks::serverSelection());
    return servers;
}

} // namespace CoreServices
