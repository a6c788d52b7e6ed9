#pragma once

class AuthController;
class ConnectionTrackingService;
class NetworkController;
class VpnController;

// How the controllers that route bindings and the restart build on demand are constructed,
// in one place.
namespace CoreServices {
AuthController *makeAuthController();
ConnectionTrackingService *makeConnectionTracking();
VpnController *makeVpnController();
NetworkController *makeNetworkController();
} // namespace CoreServices
