/*
 * Gives each connection status its display text, and a value outside the enum falls back to
 * "Disconnected".
 */
#include "vpnstatus.h"

namespace Vpn {

QString statusText(VpnStatus status) {
    switch (status) {
    case VpnStatus::disconnected:
        return QStringLiteral("Disconnected");
    case VpnStatus::connecting:
        return QStringLiteral("Connecting");
    case VpnStatus::establishing:
        return QStringLiteral("Establishing");
    case VpnStatus::connected:
        return QStringLiteral("Connected");
    case VpnStatus::disconnecting:
        return QStringLiteral("Disconnecting");
    }
    // Reached only for values outside the listed cases.
    return QStringLiteral("Disconnected");
}

} // namespace Vpn
