#pragma once

#include "app/account/authcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/backend/connectiontrackingservice.h"

// The production hooks of the account, server-list and connection-tracking objects: they find VpnController
// and NetworkController in the service locator at every call, as the controllers' own
// defaults. A missing VpnController fails the call with the locator's "not found" error,
// which the controllers log; a missing NetworkController means no known location.
namespace LocatorHooks {
AuthController::ConnectionHooks connection();
// The registered ServerController follows the account.
AuthController::ServerListHooks serverList();
ServerController::Hooks serverSelection();
// A connection ended elsewhere takes the full disconnect road of the registered VpnController.
ConnectionTrackingService::ForcedDisconnect forcedDisconnect();
} // namespace LocatorHooks
