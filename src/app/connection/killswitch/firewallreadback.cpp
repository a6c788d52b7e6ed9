/*
 * Checks what the firewall actually shows, using one PowerShell read that prints each profile's
 * outbound action and the name of every rule with the client's prefix. parse turns that output
 * into a Reading. showsBack compares the Reading against an expected policy and also requires that
 * no prefixed rule remains. The kill switch relies on showsBack, not on the exit codes of its
 * restoring commands, to decide whether its state file may be deleted.
 */
#include "firewallreadback.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

namespace {
const QString kRuleLine = QStringLiteral("Rule=");
} // namespace

QString FirewallReadBack::script() {
    // Any error ends the script with exit code 1, so that a read cut short is no answer; a
    // pattern that matches no rule is no error.
    return QStringLiteral(
        "try {\n"
        "    Get-NetFirewallProfile -ErrorAction Stop | ForEach-Object { \"{0}={1}\" -f $_.Name, $_.DefaultOutboundAction }\n"
        "    Get-NetFirewallRule -DisplayName 'HalvoVPN_*' -ErrorAction Stop | ForEach-Object { \"Rule={0}\" -f $_.DisplayName }\n"
        "} catch { exit 1 }");
}

std::optional<FirewallReadBack::Reading> FirewallReadBack::parse(const QString &output) {
    // Profile lines and Rule lines come from the same output. FirewallPolicy::parse skips
    // "Rule=..." lines because "Rule" is not a known profile.
    Reading reading{FirewallPolicy::parse(output), {}};
    if (!FirewallPolicy::namesEveryProfile(reading.profiles))
        return std::nullopt;
    for (const QString &rawLine : output.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(kRuleLine))
            reading.prefixedRules << line.mid(kRuleLine.size());
    }
    return reading;
}

QCoro::Task<std::optional<FirewallReadBack::Reading>> FirewallReadBack::read() {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(script());
        // Exit 1 comes from the script's catch, so an error in either cmdlet gives no reading.
        if (result.exitCode != 0) {
            logLine(QStringLiteral("⚠️ [HALVOVPN] Could not read the firewall back (exit %1): %2")
                        .arg(result.exitCode)
                        .arg(result.stdErr.trimmed()));
            co_return std::nullopt;
        }
        const std::optional<Reading> reading = parse(result.stdOut);
        if (!reading)
            logLine(QStringLiteral("⚠️ [HALVOVPN] The firewall read back did not name every profile"));
        co_return reading;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Could not read the firewall back: ") + errorText(error));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> FirewallReadBack::showsBack(OutboundPolicy expected) {
    const std::optional<Reading> reading = co_await read();
    if (!reading)
        co_return false;
    bool back = true;
    // Every profile is checked and logged instead of stopping at the first mismatch, so the log
    // lists all profiles that differ.
    for (const QString &profile : FirewallPolicy::profiles()) {
        const QString wanted = FirewallPolicy::actionOf(expected, profile);
        const QString found = FirewallPolicy::actionOf(reading->profiles, profile);
        // A profile missing from expected counts as not back, so an incomplete expected policy
        // never confirms.
        if (wanted.isEmpty() || found != wanted) {
            logLine(QStringLiteral("⚠️ [HALVOVPN] Windows %1 reads %2, not yet back to %3")
                        .arg(profile, found, wanted.isEmpty() ? QStringLiteral("a saved action") : wanted));
            back = false;
        }
    }
    // Any leftover prefixed rule also fails the check, whatever the profiles read.
    if (!reading->prefixedRules.isEmpty()) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Firewall rules still present: ") + reading->prefixedRules.join(QStringLiteral(", ")));
        back = false;
    }
    co_return back;
}
