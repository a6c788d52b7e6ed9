#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

// The simulated Windows machine: one JSON state file shared by every winsim run, the
// stand-in sing-box and the tests. Changes happen under a file lock, so commands that
// run at once never lose each other's updates.
//
// State layout (keys absent in an old file get their defaults):
//   admin: bool                       – "net session" succeeds
//   adapters: [{name, up, dns: "dhcp" | [servers], address?, owner_pid?}]
//                                     – a TUN adapter of the stand-in sing-box carries its
//                                       address and the pid of the process that owns it
//                                     – names compare without regard to case; "netsh interface
//                                       ip set dns" makes dns "dhcp" or [addr], "add dns" appends
//   routes: [{destination, mask, gateway, metric?, interface?, if?}]
//                                     – dotted IPv4 texts; "route print" shows metric 25 and
//                                       interface 192.168.1.100 where none is given
//   firewall: {rules: [{name, ...}], profiles: {Domain|Private|Public: {DefaultOutboundAction}}}
//                                     – "delete rule name=X" removes rules named X (any case)
//   registry: {"<key path>": {"<value name>": {type: "DWORD" | "String", value}}}
//                                     – key paths in PowerShell drive form, e.g.
//                                       "HKCU:\\Software\\HalvoVPN"; see registry.h
//   processes: [{image, pid}]          – running stand-in programs ("sing-box.exe"), for taskkill
//                                     – a process that ended leaves the state with the
//                                       adapters it owned (pid 0: unknown, kept), as on Windows
//   log: [{tool, args, script?}]      – every command line run, in order; a PowerShell
//                                       script decoded from its -EncodedCommand
// Switches for failure tests (absent: off):
//   failing_routes: ["DEST/MASK"]      – "route add" of that destination and mask fails
//                                       (exit 1, "Access is denied.") and changes nothing
//   holds: [{line, release}]          – a command line starting with line ("tool arg1 arg2",
//                                       for PowerShell "powershell <script>" with its blanks
//                                       made single) waits, before it reads or changes
//                                       anything, until the file at release exists; while it
//                                       waits its whole line is listed in held: [line] and its
//                                       process id in held_pids: [pid]
class Machine {
public:
    static QString statePath();

    // Runs change on the current state and writes it back, all under the lock.
    static void update(const std::function<void(QJsonObject &state)> &change);
    static QJsonObject read();

    static QJsonObject defaultState();
};
