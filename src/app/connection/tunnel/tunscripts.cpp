/*
 * Generates the PowerShell text that writes and reads the tunnel's registry record, reads
 * interface DNS and removes the tunnel's firewall rules, and parses the record read back. The
 * writer and the reader share kFields and the comma separator. recordRead prints each field of
 * kFields in order, and readRecord accepts output only when it holds each of those fields once
 * plus the end marker. Every value placed inside the script's quotes is first reduced to addresses
 * or a re-parsed DNS record.
 */
#include "tunscripts.h"

#include "app/core/validators.h"
#include "tundns.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace {
const QChar kServerSeparator = QLatin1Char(',');
// Adding a name here makes recordRead print it and readRecord demand it, since readRecord counts
// these entries to decide that an answer is complete.
const char *const kFields[] = {"RoutesModified", "ServerIP", "KillSwitchActive", "OriginalDns"};
const QString kRecordEnd = QStringLiteral("RecordEnd");

bool isField(const QString &name) {
    return std::any_of(std::begin(kFields), std::end(kFields), [&](const char *field) { return name == QLatin1String(field); });
}
} // namespace

QString TunScripts::registryWrite(int routesModified, const QStringList &serverIps, const QString &dnsRecord) {
    // Only addresses, a DNS record of known interfaces and addresses, or nothing may stand
    // inside the quotes of the script.
    QStringList addresses;
    for (const QString &serverIp : serverIps)
        if (Validators::isDottedIpv4(serverIp) && !addresses.contains(serverIp))
            addresses << serverIp;
    const QString ip = addresses.join(kServerSeparator);
    // The parse and re-write round trip drops whatever TunDns::parse does not read, so only that
    // sound part lands inside the single quotes.
    const QString dns = TunDns::record(TunDns::parse(dnsRecord));
    // Any value but 1 is written as 0, and both flags take the same value.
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
    // A single quote would end the PowerShell literal, so such a name is left out of the loop and
    // gets no output line at all.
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
        QStringLiteral("  } else { Write-Output ($name + '=absent') }"),
        QStringLiteral("}"),
    }.join(QLatin1Char('\n'));
}

QString TunScripts::firewallRuleCleanup() {
    // SilentlyContinue on both steps makes a machine without such rules a normal run, not an
    // error.
    return QStringList{
        QStringLiteral("Get-NetFirewallRule -DisplayName 'HalvoVPN-Tun*' -ErrorAction SilentlyContinue | "
                       "Remove-NetFirewallRule -Confirm:$false -ErrorAction SilentlyContinue"),
        QStringLiteral("Get-NetFirewallRule -Name 'HalvoVPN-Tun*' -ErrorAction SilentlyContinue | "
                       "Remove-NetFirewallRule -Confirm:$false -ErrorAction SilentlyContinue"),
        QStringLiteral("Write-Output 'Cleanup completed'"),
    }.join(QLatin1Char('\n'));
}

QString TunScripts::recordRead() {
    QStringList lines{
        QStringLiteral("$key = '%1'").arg(registryKey),
        QStringLiteral("$values = Get-ItemProperty -Path $key -ErrorAction SilentlyContinue"),
    };
    // When the key is missing, $values is null and each line prints as "Name=" with nothing after
    // it, so a missing record still yields all four fields.
    for (const char *name : kFields)
        lines << QStringLiteral("Write-Output ('%1=' + $values.%1)").arg(QLatin1String(name));
    // The end marker lets readRecord tell a complete output from one cut short.
    lines << QStringLiteral("Write-Output '%1'").arg(kRecordEnd);
    return lines.join(QLatin1Char('\n'));
}

std::optional<TunScripts::RecordedChanges> TunScripts::readRecord(const QString &output) {
    QHash<QString, QString> fields;
    bool ended = false;
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line == kRecordEnd) {
            ended = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = line.left(eq);
        // Lines without a name before "=" and names outside kFields are skipped, so other output
        // around the script's lines does not spoil the answer.
        if (eq <= 0 || !isField(name))
            continue;
        if (fields.contains(name))
            return std::nullopt; // a field twice is no answer of this script
        fields.insert(name, line.mid(eq + 1).trimmed());
    }
    if (!ended || fields.size() != int(std::size(kFields)))
        return std::nullopt;
    RecordedChanges record;
    record.routesModified = fields.value(QStringLiteral("RoutesModified")) == QLatin1String("1");
    record.changed = record.routesModified || fields.value(QStringLiteral("KillSwitchActive")) == QLatin1String("1");
    // With both flags 0, the stored servers and DNS are ignored: nothing is left to put back.
    if (!record.changed)
        return record;
    if (record.routesModified) {
        for (const QString &field : fields.value(QStringLiteral("ServerIP")).split(kServerSeparator)) {
            const QString server = field.trimmed();
            if (Validators::isDottedIpv4(server)) {
                if (!record.serverIps.contains(server))
                    record.serverIps << server;
            } else if (!server.isEmpty()) {
                record.serverIpRefused = true;
            }
        }
    }
    record.savedDns = TunDns::parse(fields.value(QStringLiteral("OriginalDns")));
    return record;
}
