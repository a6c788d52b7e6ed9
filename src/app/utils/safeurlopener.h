#pragma once

#include <QString>

// The one way the client hands an outside address (from the backend or a setting) to the
// system's opener: only an absolute https address with a host is opened. Anything else is
// logged with the caller's "cannot launch" or error line and not opened.
namespace SafeUrlOpener {

// The caller's log lines, each followed by the address (or the error).
struct Lines {
    QString opened;       // e.g. "✅ [UPDATE_MODAL] Opened store URL: "
    QString cannotLaunch; // e.g. "❌ [UPDATE_MODAL] Cannot launch URL: "
    QString error;        // e.g. "❌ [UPDATE_MODAL] Error opening store: "
};

enum class Outcome { Opened, CannotLaunch, Refused };

// Refused (the error line) for text that is no absolute address with a host; CannotLaunch
// for another scheme than https or when the system cannot open it.
Outcome openHttpsUrl(const QString &address, const Lines &lines);

} // namespace SafeUrlOpener
