#pragma once

#include "devicelimit.h"
#include "slideraccess.h"

#include <QCoro/QCoroTask>
#include <optional>

class AuthController;

// What the connection slider and the tray's "Connect VPN" both read before a connection from
// disconnected, and how a refusal is answered: a visitor signs in first, an account at its
// device limit sees its devices, an account without a plan needs ads-based access and, for a
// coin-paid session, enough coins.
namespace ConnectionAccess {

// The signed-in account as the access rules read it; none while nobody is signed in.
std::optional<SliderAccess::Account> account(const AuthController *auth);
// The account's device limit as the backend tells it now; not reached when it cannot be asked.
QCoro::Task<DeviceLimit> currentDeviceLimit();
// Opens the prompt the slider opens for the same refusal: the device-limit dialog, the
// sign-in, upgrade or not-enough-coins prompt (the last only while the coin system is on).
void showPrompt(SliderAccess::Prompt prompt, const DeviceLimit &limit, const AuthController *auth);

} // namespace ConnectionAccess
