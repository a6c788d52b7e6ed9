/*
 * Reads and sets the Windows firewall profiles' default outbound action by running PowerShell
 * cmdlets, and parses their "Name=Action" output into an ordered OutboundPolicy. Every profile
 * name and action is checked against the fixed lists of three names and three actions before it
 * enters a command line. readExactly yields a policy only when all three profiles are named. set
 * checks its input, then applies one action to several profiles at once. restore applies a saved
 * policy one profile at a time, NotConfigured included.
 */
#include "firewallpolicy.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

#include <algorithm>

const QStringList &FirewallPolicy::profiles() {
    static const QStringList names{QStringLiteral("Domain"), QStringLiteral("Private"), QStringLiteral("Public")};
    return names;
}

bool FirewallPolicy::isKnownProfile(const QString &name) { return profiles().contains(name); }

bool FirewallPolicy::isKnownAction(const QString &action) {
    return action == QLatin1String("Block") || action == QLatin1String("Allow") ||
           action == QLatin1String("NotConfigured");
}

QString FirewallPolicy::actionOf(const OutboundPolicy &policy, const QString &profile) {
    // A linear scan that returns the first match. parse keeps names unique, so the first match is
    // the only one.
    for (const auto &[name, action] : policy)
        if (name == profile)
            return action;
    return QString();
}

bool FirewallPolicy::namesEveryProfile(const OutboundPolicy &policy) {
    // All three profiles must map to a non-empty action, so an empty policy fails.
    return std::all_of(profiles().begin(), profiles().end(),
                       [&](const QString &name) { return !actionOf(policy, name).isEmpty(); });
}

OutboundPolicy FirewallPolicy::parse(const QString &output) {
    OutboundPolicy policy;
    for (const QString &rawLine : output.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('='));
        // A line with more or fewer than one '=' is skipped. For example, "Domain=Block=x" splits
        // into three parts.
        if (parts.size() != 2)
            continue;
        const QString name = parts[0].trimmed();
        const QString action = parts[1].trimmed();
        if (!isKnownProfile(name) || !isKnownAction(action))
            continue;
        // A repeated name updates its entry in place and keeps its first position. "Domain=Allow"
        // followed by "Domain=Block" gives the single entry ("Domain", "Block").
        auto existing = std::find_if(policy.begin(), policy.end(), [&](const auto &entry) { return entry.first == name; });
        if (existing != policy.end())
            existing->second = action;
        else
            policy.append({name, action});
    }
    return policy;
}

QCoro::Task<std::optional<OutboundPolicy>> FirewallPolicy::readExactly() {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(QStringLiteral(
            "Get-NetFirewallProfile | ForEach-Object { \"{0}={1}\" -f $_.Name, $_.DefaultOutboundAction }"));
        // On a non-zero exit the output is not used. stderr goes to the log and no policy is
        // returned.
        if (result.exitCode != 0) {
            logLine(QStringLiteral("⚠️ [HALVOVPN] Failed to read Windows firewall policy: ") + result.stdErr.trimmed());
            co_return std::nullopt;
        }
        const OutboundPolicy policy = parse(result.stdOut);
        // A partial answer is rejected rather than returned with profiles missing.
        if (!namesEveryProfile(policy)) {
            logLine(QStringLiteral("⚠️ [HALVOVPN] Could not parse Windows firewall policy: ") +
                    (result.stdOut.trimmed().isEmpty() ? QStringLiteral("no answer") : result.stdOut.trimmed()));
            co_return std::nullopt;
        }
        co_return policy;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Failed to read Windows firewall policy: ") + errorText(error));
        co_return std::nullopt;
    }
}

QCoro::Task<> FirewallPolicy::set(const QStringList &profileNames, const QString &action, bool applyNotConfigured) {
    try {
        // Checking happens before any command runs, so the text placed into the script can only be
        // the fixed words from these lists.
        if (!isKnownAction(action))
            throw AppError(QStringLiteral("Invalid Windows firewall action: %1 (must be Block, Allow, or NotConfigured)")
                               .arg(action));
        for (const QString &name : profileNames)
            if (!isKnownProfile(name))
                throw AppError(QStringLiteral("Invalid Windows firewall profile: ") + name);
        // setAll passes applyNotConfigured as false, so setAll("NotConfigured") only logs and
        // changes nothing.
        if (action == QLatin1String("NotConfigured") && !applyNotConfigured) {
            logLine(QStringLiteral("ℹ️ [HALVOVPN] Skipping restore of NotConfigured policy (will use parent policy)"));
            co_return;
        }
        const CommandResult result = co_await Platform::commands().runPowerShell(
            QStringLiteral("Set-NetFirewallProfile -Profile %1 -DefaultOutboundAction %2")
                .arg(profileNames.join(QLatin1Char(',')), action));
        if (result.exitCode != 0)
            throw AppError(QStringLiteral("Windows firewall policy failed (exit %1): %2")
                               .arg(result.exitCode)
                               .arg(result.stdErr.trimmed()));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Error setting Windows firewall policy: ") + errorText(error));
        // The error is logged here and rethrown, so the caller still sees the failure.
        throw;
    }
}

QCoro::Task<> FirewallPolicy::setAll(const QString &action) { co_await set(profiles(), action); }

QCoro::Task<> FirewallPolicy::restore(OutboundPolicy saved) {
    // Runs one command per profile with applyNotConfigured set to true. The first failure throws
    // out of the loop, and the profiles after it are not set.
    for (const auto &[name, action] : saved) {
        QStringList one;
        one << name;
        co_await set(one, action, true);
        logLine(QStringLiteral("🔓 [HALVOVPN] Restored Windows %1 to %2").arg(name, action));
    }
}
