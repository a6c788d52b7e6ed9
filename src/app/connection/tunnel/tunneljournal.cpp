/*
 * Undoes the route and DNS changes that the tunnel records in the registry, and keeps that record
 * in step with what the machine still shows. restore reads the record, merges it with the caller's
 * pending changes, and runs every restoring command whatever each one answers. It then reads the
 * route table and DNS again to work out what is left. Only that second read decides the record:
 * what is left is written back, otherwise the record is cleared fully or only its RoutesModified
 * flag, and an unreadable record is never rewritten. writeRecord counts a write only when a
 * read-back matches it.
 */
#include "tunneljournal.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "tunroutes.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

#include <memory>

namespace {

// The two half-default routes share this mask, so the constant serves both as a destination and as
// the mask of each delete.
const QString kHalfMask = QStringLiteral("128.0.0.0");
const QStringList kHalfDefaults = {QStringLiteral("0.0.0.0"), kHalfMask};

// Only RoutesModified: ServerIP and KillSwitchActive are left for the tunnel's own check.
QString clearRoutesFlagScript() {
    return QStringLiteral("Set-ItemProperty -Path '%1' -Name 'RoutesModified' -Value 0 -Type DWord")
        .arg(TunScripts::registryKey);
}

// One restoring command. What it answered is logged and decides nothing: the read after
// the restore does.
QCoro::Task<> runLogged(QString tool, QStringList arguments) {
    // A nonzero exit and a failure to start are both only logged, so the remaining restore
    // commands still run.
    try {
        const CommandResult result = co_await Platform::commands().run(tool, arguments);
        if (result.exitCode != 0)
            logLine(QStringLiteral("⚠️ [TUN] %1 %2 exited with code %3: %4")
                        .arg(tool, arguments.join(QLatin1Char(' ')))
                        .arg(result.exitCode)
                        .arg((result.stdOut + result.stdErr).trimmed()));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [TUN] %1 %2 could not run: %3").arg(tool, arguments.join(QLatin1Char(' ')), errorText(error)));
    }
}

QCoro::Task<> runRestoreCommands(const TunnelJournal::Changes &changes) {
    const QString route = QStringLiteral("route");
    // Both half-default routes are deleted every time, whether or not the record says the routes
    // were modified.
    for (const QString &destination : kHalfDefaults) {
        QStringList arguments;
        arguments << QStringLiteral("delete") << destination << QStringLiteral("mask") << kHalfMask;
        co_await runLogged(route, arguments);
    }
    // Host routes are deleted only for recorded server addresses; serverIpRefused means the record
    // named an address that was not taken, and that is logged instead.
    for (const QString &serverIp : changes.serverIps) {
        QStringList arguments;
        arguments << QStringLiteral("delete") << serverIp;
        co_await runLogged(route, arguments);
    }
    if (changes.serverIpRefused)
        logLine(QStringLiteral("⚠️ [TUN] Recorded server address is not a dotted IPv4 address; its host route is not deleted"));
    // The netsh argument lists for each interface come from TunRoutes::dnsRestore, applied to the
    // merged saved DNS.
    for (const QString &interfaceName : TunDns::interfaces)
        for (const QStringList &arguments : TunRoutes::dnsRestore(interfaceName, changes.savedDns))
            co_await runLogged(QStringLiteral("netsh"), arguments);
}

// True when any tunnel interface is not left alone; when it is false, the DNS read below is
// skipped.
bool changesDns(const TunnelJournal::Changes &changes) {
    return std::any_of(TunDns::interfaces.begin(), TunDns::interfaces.end(),
                       [&](const QString &interfaceName) { return !TunDns::isLeftAlone(changes.savedDns, interfaceName); });
}

// What of changes the machine, read again, does not show as put back.
QCoro::Task<TunnelJournal::Changes> readWhatIsLeft(TunnelJournal::Changes changes) {
    TunnelJournal::Changes left;
    // A failed route-table read counts the half defaults and every host route as left, so the
    // record is kept rather than cleared.
    const std::optional<QString> table = co_await TunRoutes::readRouteTable();
    // Only the half defaults count here; this feeds changed but adds nothing to serverIps.
    bool routesLeft = !table || !TunRoutes::tunnelHalfDefaults(*table).isEmpty();
    for (const QString &serverIp : changes.serverIps)
        if (!table || TunRoutes::hasHostRoute(*table, serverIp))
            left.serverIps << serverIp;
    std::optional<DnsSettings> dnsNow;
    // Without a DNS read, dnsNow stays empty and only left-alone entries can count as back.
    if (changesDns(changes))
        dnsNow = co_await TunRoutes::readDns();
    bool dnsLeft = false;
    for (const QString &interfaceName : TunDns::interfaces) {
        const std::optional<InterfaceDns> saved = TunDns::entry(changes.savedDns, interfaceName);
        // An interface the journal does not name goes back to DHCP (see TunRoutes::dnsRestore);
        // where it is not on the machine, nothing says it was ever changed.
        const InterfaceDns expected = saved.value_or(InterfaceDns{interfaceName, {}});
        const std::optional<InterfaceDns> now = dnsNow ? TunDns::entry(*dnsNow, interfaceName) : std::nullopt;
        // Example: the journal names only Ethernet, and the read shows Wi-Fi absent; Wi-Fi is then
        // treated as back and recorded as left alone.
        const bool unnamedAndAbsent = !saved && now && now->absent;
        // Each interface gets exactly one entry in left.savedDns, either left alone or still to
        // restore, so the result names both interfaces until it is cleared below.
        if (expected.leftAlone || unnamedAndAbsent || (dnsNow && TunDns::isBack(expected, *dnsNow))) {
            left.savedDns << InterfaceDns{interfaceName, {}, true};
        } else {
            left.savedDns << expected;
            dnsLeft = true;
        }
    }
    left.changed = routesLeft || !left.serverIps.isEmpty() || dnsLeft;
    // routesModified follows changed, so a record that still has anything left also keeps its flag
    // set.
    left.routesModified = left.changed;
    // With nothing left, the DNS entries are dropped so the result is a plain empty Changes.
    if (!left.changed)
        left.savedDns.clear();
    co_return left;
}

} // namespace

namespace {
std::unique_ptr<Turnstile> &currentTurns() {
    // Kept behind a unique_ptr so resetForTests can swap in a fresh Turnstile; references that
    // turns handed out earlier still refer to the old one.
    static std::unique_ptr<Turnstile> turns = std::make_unique<Turnstile>();
    return turns;
}
} // namespace

Turnstile &TunnelJournal::turns() { return *currentTurns(); }

void TunnelJournal::resetForTests() { currentTurns() = std::make_unique<Turnstile>(); }

QCoro::Task<std::optional<TunnelJournal::Changes>> TunnelJournal::readRecord() {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(TunScripts::recordRead());
        // A nonzero exit, or output that TunScripts::readRecord cannot parse, ends as none, the
        // same as a throw.
        if (result.exitCode == 0)
            if (const std::optional<Changes> record = TunScripts::readRecord(result.stdOut))
                co_return record;
        logLine(QStringLiteral("❌ [TUN] Registry cleanup check failed: no answer (exit code %1)").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Registry cleanup check failed: %1").arg(errorText(error)));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> TunnelJournal::writeRecord(Changes changes) {
    // The changed flag is written as 1 or 0; a false return here means the write itself gave no
    // answer.
    const bool answered = co_await TunRoutes::writeRegistry(changes.changed ? 1 : 0, changes.serverIps, changes.savedDns);
    if (!answered)
        co_return false;
    // Written means read back as written: a write that answered but did not happen names
    // nothing, and the changes it was to name must not follow.
    const std::optional<Changes> read = co_await readRecord();
    // When nothing is changed, only the flag has to match. Otherwise server addresses must match
    // in order, and DNS is compared through its record text, so entries are judged as they would
    // be printed.
    const bool written = read && read->changed == changes.changed &&
                         (!changes.changed || (read->serverIps == changes.serverIps &&
                                               TunDns::record(read->savedDns) == TunDns::record(changes.savedDns)));
    if (!written)
        logLine(QStringLiteral("❌ [TUN] Registry write failed: the record does not read back as written"));
    co_return written;
}

TunnelJournal::Changes TunnelJournal::merged(const Changes &first, const Changes &second) {
    // An unchanged side contributes nothing, not even its DNS or flags, so the other side is
    // returned as it is.
    if (!first.changed)
        return second;
    if (!second.changed)
        return first;
    Changes both = first;
    both.routesModified = first.routesModified || second.routesModified;
    both.serverIpRefused = first.serverIpRefused || second.serverIpRefused;
    // second's server addresses are appended after first's and duplicates are skipped, so first's
    // order is kept.
    for (const QString &serverIp : second.serverIps)
        if (!both.serverIps.contains(serverIp))
            both.serverIps << serverIp;
    both.savedDns = TunDns::completed(first.savedDns, second.savedDns);
    // What neither saved stays as it is.
    both.savedDns = TunDns::unknownLeftAlone(both.savedDns);
    return both;
}

QCoro::Task<TunnelJournal::Restored> TunnelJournal::restore(Changes pending, Clear clear) {
    const std::optional<Changes> record = co_await readRecord();
    const Restored restored = co_await restoreRecorded(record, std::move(pending), clear);
    co_return restored;
}

QCoro::Task<TunnelJournal::Restored> TunnelJournal::restoreRecorded(std::optional<Changes> record, Changes pending,
                                                                   Clear clear) {
    Restored outcome;
    outcome.recordRead = record.has_value();
    // An unreadable record merges as empty, so pending alone decides whether any commands run.
    const Changes changes = merged(record.value_or(Changes{}), pending);
    if (!changes.changed)
        co_return outcome; // nothing changed, nothing recorded: nothing to do
    logLine(QStringLiteral("🧹 [TUN] Restoring the routes and DNS the tunnel changed..."));
    co_await runRestoreCommands(changes);
    outcome.left = co_await readWhatIsLeft(changes);
    // The commands have run and left has been computed, but with no readable record nothing is
    // written over it.
    if (!record) {
        logLine(QStringLiteral("⚠️ [TUN] Registry record unreadable - it is left as it is"));
        co_return outcome;
    }
    // A partial restore rewrites the record with only what is left; the result of writeRecord does
    // not change the outcome returned.
    if (outcome.left.changed) {
        logLine(QStringLiteral("⚠️ [TUN] Not everything reads as put back - the record keeps what is left"));
        co_await writeRecord(outcome.left);
    } else if (clear == Clear::RoutesFlagOnly) {
        try {
            co_await Platform::commands().runPowerShell(clearRoutesFlagScript());
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ [TUN] Registry write failed: %1").arg(errorText(error)));
        }
    } else {
        // Otherwise an empty Changes is written, and writeRecord's read-back then has only the
        // changed flag to match.
        co_await writeRecord(Changes{});
    }
    co_return outcome;
}
