/*
 * Repairs at start-up what an earlier run that did not end cleanly left behind, going by the
 * registry record of the tunnel's changes. Within one journal turn it reads the record and stops
 * unless routes are marked modified. It then deletes firewall rules of older versions by name and
 * restores what the record names, clearing only the routes flag. Every failure is logged, not
 * raised.
 */
#include "windowsnetworkcleanup.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "tunneljournal.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

namespace {

// Rule names of older versions; the client creates none of them any more.
const QStringList kLegacyRules = {
    QStringLiteral("HalvoVPN_KillSwitch_Block"), QStringLiteral("HalvoVPN_KillSwitch_Block_Wireless"),
    QStringLiteral("HalvoVPN_Allow_Server"), QStringLiteral("HalvoVPN_Allow_Server_Wireless")};

// Each awaited in turn; what they answer is not read.
QCoro::Task<> deleteLegacyRules() {
    for (const QString &rule : kLegacyRules) {
        QStringList args;
        args << QStringLiteral("advfirewall") << QStringLiteral("firewall") << QStringLiteral("delete")
             << QStringLiteral("rule") << QStringLiteral("name=") + rule;
        try {
            co_await Platform::commands().run(QStringLiteral("netsh"), args);
        } catch (const std::exception &error) {
            // A deletion that cannot start is only logged, so the remaining rule names are still
            // tried.
            logLine(QStringLiteral("⚠️ [CLEANUP] Deleting rule %1 could not run: %2").arg(rule, errorText(error)));
        }
    }
}

} // namespace

QCoro::Task<> WindowsNetworkCleanup::cleanupOrphanedRoutes() {
    try {
        // The turn lives to the end of the try block, so the read and the restore happen within
        // one turn.
        Turnstile::Turn turn = co_await TunnelJournal::turns().take();
        const std::optional<TunnelJournal::Changes> record = co_await TunnelJournal::readRecord();
        // A record that cannot be read counts as a failure, not as nothing to do.
        if (!record) {
            logLine(QStringLiteral("❌ [CLEANUP] Failed: the registry record gives no answer"));
            co_return;
        }
        if (!record->routesModified)
            co_return;
        logLine(QStringLiteral("🔧 [CLEANUP] Detected broken network from previous crash"));
        co_await deleteLegacyRules();
        const TunnelJournal::Restored restored =
            co_await TunnelJournal::restoreRecorded(record, {}, TunnelJournal::Clear::RoutesFlagOnly);
        if (restored.left.changed) {
            // The record keeps what is left, so the next start tries again.
            logLine(QStringLiteral("❌ [CLEANUP] Failed: not everything reads as put back"));
            co_return;
        }
        logLine(QStringLiteral("✅ [CLEANUP] Network restored successfully"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CLEANUP] Failed: %1").arg(errorText(error)));
    } catch (...) {
        logLine(QStringLiteral("❌ [CLEANUP] Failed: unknown error"));
    }
}
