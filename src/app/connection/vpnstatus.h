#pragma once

#include <QObject>
#include <QString>

// The connection state, in the order a connection goes through it.
namespace Vpn {
Q_NAMESPACE

enum class VpnStatus { Disconnected, Connecting, Establishing, Connected, Disconnecting };
Q_ENUM_NS(VpnStatus)

// "Disconnected", "Connecting", ... as the status card shows it.
QString statusText(VpnStatus status);

} // namespace Vpn

using Vpn::VpnStatus;
