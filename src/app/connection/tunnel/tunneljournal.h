#pragma once

#include "app/core/turnstile.h"
#include "tunscripts.h"

#include <QCoro/QCoroTask>
#include <optional>

// The one owner of what the tunnel changes on the machine: the routes, the interfaces' DNS
// and the registry record that names them. Set-ups and restores take their turn here, one at
// a time, whoever starts them (a connection, its undo, a disconnect, the close, the start-up
// clean-up, a tunnel taken over), so each starts from the record and the machine as the one
// before left them.
//
// The record is the journal: written before any change, it names everything changed and not
// yet put back, and it is only ever replaced by a record that names at least what it named
// and is still left. A restore is done when a fresh read of the machine shows it done, never
// because a tool answered: tools speak the system's language, and an empty or partial answer
// is no answer.
class TunnelJournal {
public:
    using Changes = TunScripts::RecordedChanges;

    TunnelJournal() = delete;

    static Turnstile &turns();
    // A client started again in the same process after one was killed hard (tests) starts
    // with a turnstile of its own: the dead client's turns are never handed on.
    static void resetForTests();

    // The record as the machine holds it; none when the read gives no answer.
    static QCoro::Task<std::optional<Changes>> readRecord();
    // Writes the record naming changes (a clean record when they name nothing). True when written.
    static QCoro::Task<bool> writeRecord(Changes changes);

    // What two journals name together: every host route of both, and each interface's DNS as
    // the first saved it (the second's where the first leaves the interface alone).
    static Changes merged(const Changes &first, const Changes &second);

    // How a restore that put everything back leaves the record: cleared whole, or only its
    // RoutesModified flag set to 0 (the start-up clean-up, whose record the tunnel's own
    // start-up check reads after it).
    enum class Clear { Whole, RoutesFlagOnly };
    struct Restored {
        Changes left;            // what the machine does not read as put back; nothing when all is back
        bool recordRead = false; // the record was read, so it now names just what is left
    };
    // With the turn held: puts back what pending and the record name (each command runs,
    // whatever the one before answered), reads the machine again, and writes the record naming
    // what the read does not show back. A record that cannot be read is left as it is: it may
    // name more than pending.
    static QCoro::Task<Restored> restore(Changes pending, Clear clear = Clear::Whole);
    // restore, with the record as the caller read it under the same turn.
    static QCoro::Task<Restored> restoreRecorded(std::optional<Changes> record, Changes pending, Clear clear = Clear::Whole);
};
