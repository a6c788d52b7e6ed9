#pragma once

#include "app/controllers/authcontroller.h"
#include "app/controllers/servercontroller.h"
#include "app/services/connectiontrackingservice.h"

// The links between controllers that are built apart: the account, the server list and the
// backend session all act on the VPN connection. Every link looks its peer up in the
// locator when it is used, so it keeps working after a restart of the services or when a
// route binding rebuilds the peer.
namespace ControllerLinks {
void attach(AuthController *auth);
void attach(ServerController *servers);
void attach(ConnectionTrackingService *tracking);
} // namespace ControllerLinks
