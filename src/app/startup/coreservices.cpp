#include "coreservices.h"

#include "app/controllers/authcontroller.h"
#include "app/controllers/locatorvpnenvironment.h"
#include "app/controllers/networkcontroller.h"
#include "app/controllers/vpncontroller.h"
#include "app/services/connectiontrackingservice.h"
#include "app/services/httplookuptransport.h"

#include <memory>

namespace CoreServices {
AuthController *makeAuthController() { return new AuthController; }
ConnectionTrackingService *makeConnectionTracking() { return new ConnectionTrackingService; }
VpnController *makeVpnController() { return new VpnController(std::make_unique<LocatorVpnEnvironment>()); }
NetworkController *makeNetworkController() { return new NetworkController(std::make_unique<HttpLookupTransport>()); }
} // namespace CoreServices
