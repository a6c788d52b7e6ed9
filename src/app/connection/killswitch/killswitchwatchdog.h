#pragma once

#include "firewallpolicy.h"

#include <QString>
#include <QStringList>

// A detached PowerShell process that waits for the client's process to end and then, if
// the state file is still there (a clean lift deletes it), restores the saved outbound
// policy, removes the prefixed rules and deletes the file.
class KillSwitchWatchdog {
public:
    // The script with the process id as an integer and the state path as a quoted literal.
    static QString script(qint64 pidToWatch, const QString &statePath);
    // PowerShell's arguments: hidden, no profile, policy bypassed, the script (which the
    // runner passes encoded, as every script).
    static QStringList arguments(qint64 pidToWatch, const QString &statePath);

    // Starts the watchdog over the state file written before. Never fails: a problem is
    // logged, and the next start of the client restores from the state file.
    static void start(qint64 pidToWatch);
};
