/*
 * Constructs the core controllers in one place, so start-up, route bindings and the restart wire
 * them the same way. Each call makes a new object and applies its LocatorHooks setters before
 * returning it. The VPN and network controllers each receive a newly made LocatorVpnEnvironment or
 * HttpLookupTransport.
 */
#include "coreservices.h"

#include "app/account/authcontroller.h"
#include "locatorhooks.h"
#include "locatorvpnenvironment.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/networkinfo/httplookuptransport.h"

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

VpnController *makeVpnController() { return new VpnController(std::make_unique<LocatorVpnEnvironment>()); }

NetworkController *makeNetworkController() { return new NetworkController(std::make_unique<HttpLookupTransport>()); }

ServerController *makeServerController() {
    auto *servers = new ServerController;
    servers->setHooks(LocatorHooks::serverSelection());
    return servers;
}

} // namespace CoreServices
