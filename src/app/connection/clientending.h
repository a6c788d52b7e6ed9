#pragma once

#include <QCoro/QCoroTask>
#include <chrono>

// Every way the client ends (the window's close with the kill switch in force, the tray's
// "Exit", the close without a tray, the disclosure's "Not Now", the end of the user's
// session) first undoes what a connection changed on the machine: the kill switch's block
// first, then the routes, the interface DNS, the registry record and sing-box. The process
// ends only then.
namespace ClientEnding {

// How long an ending waits for each of its two steps (the block's lift, the tunnel's
// shut-down) before it goes on all the same.
inline constexpr std::chrono::milliseconds kLimit{5000};

// The registered VpnController's shut-down (without one, the tunnel controller's), each step
// awaited for at most kLimit; occasion names it in the log. The restart of the services takes the
// same step before it drops the connection's owner. Never raises.
QCoro::Task<> leaveMachineAsFound(QString occasion = QStringLiteral("Ending the client"));

// The same for a caller that must not return before it is done (the session's end, which the
// system follows by ending the process): runs the event loop until then.
void leaveMachineAsFoundNow();

} // namespace ClientEnding
