#pragma once

#include "authcontroller.h"
#include "servercontroller.h"

// The production hooks of the account and server-list controllers: they find VpnController
// and NetworkController in the service locator at every call, as the controllers' own
// defaults. A missing VpnController fails the call with the locator's "not found" error,
// which the controllers log; a missing NetworkController means no known location.
namespace LocatorHooks {
AuthController::ConnectionHooks connection();
ServerController::Hooks serverSelection();
} // namespace LocatorHooks
