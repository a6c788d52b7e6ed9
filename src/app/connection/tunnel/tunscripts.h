#pragma once

#include "tundns.h"

#include <QString>
#include <QStringList>
#include <optional>

// The PowerShell scripts of the tunnel: the registry record under HKCU:\Software\HalvoVPN
// (values RoutesModified, ServerIP, KillSwitchActive, and OriginalDns, the interfaces' DNS
// before the tunnel changed it), the read of that DNS, and the clean-up of its firewall rules.
class TunScripts {
public:
    static inline const QString registryKey = QStringLiteral("HKCU:\\Software\\HalvoVPN");
    // The tag of the output line that carries the recorded OriginalDns.
    static inline const QString dnsTag = QStringLiteral("OriginalDns=");
    // The marker a record check prints while the record says routes were changed.
    static inline const QString cleanupMarker = QStringLiteral("CLEANUP_NEEDED");

    // What a record check's output says an earlier connection changed.
    struct RecordedChanges {
        bool changed = false;         // the output holds the marker
        QStringList serverIps;        // the servers whose host routes are still to go
        bool serverIpRefused = false; // a server was recorded that is no dotted IPv4 address
        DnsSettings savedDns;            // the interfaces' DNS to put back
    };

    // Creates the key when missing, then sets RoutesModified, ServerIP, KillSwitchActive and
    // OriginalDns. ServerIP holds the servers' dotted IPv4 addresses separated by commas (one
    // address, as older records hold, reads the same); anything else is left out. dnsRecord
    // is the form TunDns::record writes (anything else is written as its sound part).
    static QString registryWrite(int routesModified, const QStringList &serverIps, const QString &dnsRecord = {});

    // Prints "<interface>=dhcp" or "<interface>=<server>,<server>" for each present interface:
    // the static servers the interface keeps in its TCP/IP settings, none meaning DHCP.
    static QString dnsRead(const QStringList &interfaceNames);

    // Removes every firewall rule whose display name or name matches "HalvoVPN-Tun*".
    static QString firewallRuleCleanup();

    // Prints the marker and the ServerIP value on the next line when RoutesModified is 1,
    // then "FIREWALL_CLEANUP_NEEDED" when KillSwitchActive is 1, and last, while either is 1,
    // the dnsTag line with the recorded OriginalDns.
    static QString startupCheck();

    // Reads the output of startupCheck or of the start-up clean-up's own check: the servers
    // are on the line after the first that holds the marker.
    static RecordedChanges readRecord(const QString &output);
};
