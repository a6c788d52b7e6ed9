#pragma once

class AuthController;
class ConnectionTrackingService;
class NetworkController;
class ServerController;
class VpnController;

// How the core controllers are constructed, with the hooks that tie them to each other, in
// one place: start-up, the route bindings' factories and the restart build them alike.
namespace CoreServices {
AuthController *makeAuthController();
ConnectionTrackingService *makeConnectionTracking();
VpnController *makeVpnController();
NetworkController *makeNetworkController();
ServerController *makeServerController();
} // namespace CoreServices
