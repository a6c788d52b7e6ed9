#pragma once

#include <QString>
#include <QStringList>

// The PowerShell scripts of the tunnel: the registry record under HKCU:\Software\HalvoVPN
// (values RoutesModified, ServerIP, KillSwitchActive, and OriginalDns, the interfaces' DNS
// before the tunnel changed it), the read of that DNS, and the clean-up of its firewall rules.
class TunScripts {
public:
    static inline const QString registryKey = QStringLiteral("HKCU:\\Software\\HalvoVPN");
    // The tag of the output line that carries the recorded OriginalDns.
    static inline const QString dnsTag = QStringLiteral("OriginalDns=");

    // Creates the key when missing, then sets RoutesModified, ServerIP, KillSwitchActive and
    // OriginalDns. serverIp must be a dotted IPv4 address or empty; dnsRecord the form
    // TunRoutes::dnsRecord writes (anything else is written as empty).
    static QString registryWrite(int routesModified, const QString &serverIp, const QString &dnsRecord = {});

    // Prints "<interface>=dhcp" or "<interface>=<server>,<server>" for each present interface:
    // the static servers the interface keeps in its TCP/IP settings, none meaning DHCP.
    static QString dnsRead(const QStringList &interfaceNames);

    // Removes every firewall rule whose display name or name matches "HalvoVPN-Tun*".
    static QString firewallRuleCleanup();

    // Prints "CLEANUP_NEEDED" and the ServerIP value on the next line when RoutesModified
    // is 1, then "FIREWALL_CLEANUP_NEEDED" when KillSwitchActive is 1, and last, while
    // either is 1, the dnsTag line with the recorded OriginalDns.
    static QString startupCheck();

    // The recorded OriginalDns of a start-up check's output ("" when none).
    static QString recordedDns(const QString &output);
};
