#pragma once

#include "vpnstatus.h"

#include <QCoro/QCoroTask>

class VpnController;

// The settings screen's kill-switch switch: switching on needs a connection; the notices say
// what happened.
namespace KillSwitchSetting {

enum class Outcome { VpnRequired, Enable, Disable };

Outcome decide(VpnStatus status, bool on);

// Applies a flip of the switch to value on and shows its notice. Afterwards
// VpnController::isKillSwitchEnabled holds what the switch must show.
QCoro::Task<> flip(VpnController *vpn, bool on);

} // namespace KillSwitchSetting
