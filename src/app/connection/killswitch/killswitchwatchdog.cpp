/*
 * Builds and launches a detached, hidden PowerShell process that keeps running after the client
 * ends. It checks once a second whether the client's process id is still alive, and once it is
 * gone, undoes a kill switch block recorded in the state file. The process id and the quoted state
 * path are written into the script text, so the script needs nothing more from the client once
 * started. start logs a failure instead of throwing it.
 */
#include "killswitchwatchdog.h"

#include "killswitchstate.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

namespace {
// A PowerShell single-quoted literal: nothing inside is expanded. PowerShell ends such a
// literal at the typographic single quotes as well as at the plain one (a user folder like
// "O’Brien"), and reads any of them doubled as that one character, so each is doubled.
QString quoted(const QString &text) {
    // The plain quote plus the four typographic single quotes U+2018 to U+201B. For example,
    // O’Brien becomes 'O’’Brien'.
    static const QString quotes = QStringLiteral("'\u2018\u2019\u201A\u201B");
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        escaped += c;
        if (quotes.contains(c))
            escaped += c;
    }
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
} // namespace

QString KillSwitchWatchdog::script(qint64 pidToWatch, const QString &statePath) {
    QStringList lines;
    // %1 of a qint64 prints a plain integer, so the id needs no quoting.
    lines << QStringLiteral("$PidToWatch = %1").arg(pidToWatch)
          << QStringLiteral("$StatePath = %1").arg(quoted(statePath))
          << QStringLiteral("$ErrorActionPreference = 'SilentlyContinue'")
          << QStringLiteral("while (Get-Process -Id $PidToWatch -ErrorAction SilentlyContinue) { Start-Sleep -Seconds 1 }")
          << QStringLiteral("if (-not (Test-Path -LiteralPath $StatePath)) { exit 0 }")
          << QStringLiteral("$readable = $false")
          << QStringLiteral("try {")
          << QStringLiteral("    $state = Get-Content -LiteralPath $StatePath -Raw -ErrorAction Stop | ConvertFrom-Json -ErrorAction Stop")
          << QStringLiteral("    if ($null -eq $state) { throw 'empty state' }")
          << QStringLiteral("    $readable = $true")
          << QStringLiteral("    if ($state.originalOutbound) {")
          << QStringLiteral("        try {")
          << QStringLiteral("            foreach ($name in @('Domain', 'Private', 'Public')) {")
          << QStringLiteral("                $action = $state.originalOutbound.$name")
          << QStringLiteral("                if ($action -in @('Block', 'Allow', 'NotConfigured')) {")
          << QStringLiteral("                    Set-NetFirewallProfile -Name $name -DefaultOutboundAction $action -ErrorAction Stop")
          << QStringLiteral("                }")
          << QStringLiteral("            }")
          << QStringLiteral("        } catch { }")
          << QStringLiteral("    }")
          << QStringLiteral("} catch { }")
          << QStringLiteral("if (-not $readable) { Set-NetFirewallProfile -All -DefaultOutboundAction Allow }")
          << QStringLiteral("Get-NetFirewallRule -DisplayName 'HalvoVPN_*' | Remove-NetFirewallRule")
          << QStringLiteral("Remove-Item -LiteralPath $StatePath -Force");
    return lines.join(QLatin1Char('\n'));
}

QStringList KillSwitchWatchdog::arguments(qint64 pidToWatch, const QString &statePath) {
    QStringList args;
    args << QStringLiteral("-NoProfile") << QStringLiteral("-WindowStyle") << QStringLiteral("Hidden")
         << QStringLiteral("-ExecutionPolicy") << QStringLiteral("Bypass") << QStringLiteral("-Command")
         << script(pidToWatch, statePath);
    return args;
}

void KillSwitchWatchdog::start(qint64 pidToWatch) {
    try {
        // A false from startDetached becomes an error, so the same log line reports both kinds of
        // failure.
        if (!Platform::commands().startDetached(QStringLiteral("powershell"),
                                                arguments(pidToWatch, KillSwitchState::path())))
            throw AppError(QStringLiteral("powershell could not be started"));
        logLine(QStringLiteral("🐕 [HALVOVPN] Windows watchdog started (PID: %1)").arg(pidToWatch));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Error starting Windows watchdog: ") + errorText(error));
    }
}
