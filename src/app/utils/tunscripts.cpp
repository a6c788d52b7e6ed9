/*
 * Builds PowerShell scripts as newline-joined lines. One records the tunnel state under
 * registryKey, one deletes the tunnel's firewall rules by name pattern, and one reads the record
 * back and prints markers a caller can match line by line. startupCheck reads the same key and
 * value names that registryWrite sets, so what it prints follows from what was last written.
 */
#include "tunscripts.h"

#include "app/core/validators.h"

#include <QStringList>

QString TunScripts::registryWrite(int routesModified, const QString &serverIp) {
    // Only an address or nothing may stand inside the quotes of the script.
    const QString ip = Validators::isDottedIpv4(serverIp) ? serverIp : QString();
    // Any value other than 1 writes 0, so RoutesModified and KillSwitchActive are each 0 or 1 and
    // always equal.
    const QString flag = QString::number(routesModified == 1 ? 1 : 0);
    return QStringList{
        QStringLiteral("$key = '%1'").arg(registryKey),
        QStringLiteral("if (-not (Test-Path $key)) { New-Item -Path $key -Force | Out-Null }"),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'RoutesModified' -Value %1 -Type DWord").arg(flag),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'ServerIP' -Value '%1' -Type String").arg(ip),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'KillSwitchActive' -Value %1 -Type DWord").arg(flag),
    }.join(QLatin1Char('\n'));
}

// Both the name and the display name are matched, and errors are silenced, so the script finishes
// and prints its completion line even when no rule exists.
QString TunScripts::firewallRuleCleanup() {
    return QStringList{
        QStringLiteral("Get-NetFirewallRule -DisplayName 'HalvoVPN-Tun*' -ErrorAction SilentlyContinue | "
                       "Remove-NetFirewallRule -Confirm:$false -ErrorAction SilentlyContinue"),
        QStringLiteral("Get-NetFirewallRule -Name 'HalvoVPN-Tun*' -ErrorAction SilentlyContinue | "
                       "Remove-NetFirewallRule -Confirm:$false -ErrorAction SilentlyContinue"),
        QStringLiteral("Write-Output 'Cleanup completed'"),
    }.join(QLatin1Char('\n'));
}

QString TunScripts::startupCheck() {
    return QStringList{
        QStringLiteral("$key = '%1'").arg(registryKey),
        QStringLiteral("if (Test-Path $key) {"),
        QStringLiteral("  $values = Get-ItemProperty -Path $key -ErrorAction SilentlyContinue"),
        QStringLiteral("  if ($values.RoutesModified -eq 1) { Write-Output 'CLEANUP_NEEDED'; Write-Output $values.ServerIP }"),
        QStringLiteral("  if ($values.KillSwitchActive -eq 1) { Write-Output 'FIREWALL_CLEANUP_NEEDED' }"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
}
