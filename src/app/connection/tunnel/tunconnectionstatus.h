#pragma once

#include <QObject>

// State of the tunnel process. Other parts compare it with Connected only.
namespace TunConnection {
Q_NAMESPACE
enum class Status { Disconnected, Connecting, Connected, Disconnecting, Error };
Q_ENUM_NS(Status)
} // namespace TunConnection

using TunConnectionStatus = TunConnection::Status;
