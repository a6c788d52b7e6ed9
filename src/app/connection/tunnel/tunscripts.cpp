#include "tunscripts.h"

#include "app/core/validators.h"
#include "tundns.h"

#include <QStringList>

QString TunScripts::registryWrite(int routesModified, const QString &serverIp, const QString &dnsRecord) {
    // Only an address, a DNS record of known interfaces and addresses, or nothing may stand
    // inside the quotes of the script.
    const QString ip = Validators::isDottedIpv4(serverIp) ? serverIp : QString();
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
            const QString server = lines.value(i + 1).trimmed();
            if (Validators::isDottedIpv4(server))
                record.serverIp = server;
            else
                record.serverIpRefused = !server.isEmpty();
        }
        if (line.startsWith(dnsTag))
            record.savedDns = TunDns::parse(line.mid(dnsTag.size()));
    }
    return record;
}
