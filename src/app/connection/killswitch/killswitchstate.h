#pragma once

#include "firewallpolicy.h"

#include <QString>
#include <optional>

// The kill switch's state file, "halvovpn_killswitch.json" in the documents folder: what
// the watchdog (or the next start) needs to lift a block the client left in force.
class KillSwitchState {
public:
    enum class Presence { absent, readable, corrupt };
    struct Saved {
        // readable only when the file names every profile with a known action
        Presence presence = Presence::absent;
        OutboundPolicy originalOutbound;
    };

    static QString path();
    static QByteArray document(const OutboundPolicy &originalOutbound, qint64 appPid);

    // Replaces the file; raises AppError when it cannot be written.
    static void write(const OutboundPolicy &originalOutbound, qint64 appPid);
    static Saved read();
    static bool exists();
    // Deletes the file when present; raises AppError when it cannot.
    static void remove();
};
