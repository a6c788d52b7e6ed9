#include "tunscripts.h"

#include "app/core/validators.h"
#include "tundns.h"

#include <QStringList>

namespace {
const QChar kServerSeparator = QLatin1Char(',');
}

QString TunScripts::registryWrite(int routesModified, const QStringList &serverIps, const QString &dnsRecord) {
    // Only addresses, a DNS record of known interfaces and addresses, or nothing may stand
    // inside the quotes of the script.
    QStringList addresses;
    for (const QString &serverIp : serverIps)
        if (Validators::isDottedIpv4(serverIp) && !addresses.contains(serverIp))
            addresses << serverIp;
    const QString ip = addresses.join(kServerSeparator);
    const QString dns = TunDns::record(TunDns::parse(dnsRecord));
    const QString flag = QString::number(routesModified == 1 ? 1 : 0);
    return QStringList{
        QStringLiteral("$key = '%1'").arg(registryKey),
        QStringLiteral("if (-not (Test-Path $key)) { New-Item -Path $key -Force | Out-Null }"),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'RoutesModified' -Value %1 -Type DWord").arg(flag),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'ServerIP' -Value '%1' -Type String").arg(ip),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'KillSwitchActive' -Value %1 -Type DWord").arg(flag),
        QStringLiteral("Set-ItemProperty -Path $key -Name 'OriginalDns' -Value '%1' -Type String").arg(dns),
    }.join(QLatin1Char('\n'));
}

QString TunScripts::dnsRead(const QStringList &interfaceNames) {
    QStringList quoted;
    for (const QString &name : interfaceNames)
        if (!name.contains(QLatin1Char('\'')))
            quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
    return QStringList{
        QStringLiteral("foreach ($name in @(%1)) {").arg(quoted.join(QStringLiteral(", "))),
        QStringLiteral("  $adapter = Get-NetAdapter -Name $name -ErrorAction SilentlyContinue"),
        QStringLiteral("  if ($adapter) {"),
        QStringLiteral("    $path = 'HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\' + $adapter.InterfaceGuid"),
        QStringLiteral("    $servers = (Get-ItemProperty -Path $path -Name NameServer -ErrorAction SilentlyContinue).NameServer"),
        QStringLiteral("    if ($servers) { Write-Output ($name + '=' + ($servers -replace '[ ,]+', ',')) } "
                       "else { Write-Output ($name + '=dhcp') }"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
}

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
        QStringLiteral("  if ($values.RoutesModified -eq 1 -or $values.KillSwitchActive -eq 1) { Write-Output ('%1' + $values.OriginalDns) }")
            .arg(dnsTag),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
}

TunScripts::RecordedChanges TunScripts::readRecord(const QString &output) {
    RecordedChanges record;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (!record.changed && line.contains(cleanupMarker)) {
            record.changed = true;
            for (const QString &field : lines.value(i + 1).split(kServerSeparator)) {
                const QString server = field.trimmed();
                if (Validators::isDottedIpv4(server)) {
                    if (!record.serverIps.contains(server))
                        record.serverIps << server;
                } else if (!server.isEmpty()) {
                    record.serverIpRefused = true;
                }
            }
        }
        if (line.startsWith(dnsTag))
            record.savedDns = TunDns::parse(line.mid(dnsTag.size()));
    }
    return record;
}
