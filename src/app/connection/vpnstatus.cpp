/*
 * Maps each connection state to the word the status card shows, one case per state.
 */
#include "vpnstatus.h"

namespace Vpn {

QString statusText(VpnStatus status) {
    switch (status) {
    case VpnStatus::Disconnected:
        return QStringLiteral("Disconnected");
    case VpnStatus::Connecting:
        return QStringLiteral("Connecting");
    case VpnStatus::Establishing:
        return QStringLiteral("Establishing");
    case VpnStatus::Connected:
        return QStringLiteral("Connected");
    case VpnStatus::Disconnecting:
        return QStringLiteral("Disconnecting");
    }
    // Reached only for a value outside the enum, which then reads as disconnected.
    return QStringLiteral("Disconnected");
}

} // namespace Vpn
