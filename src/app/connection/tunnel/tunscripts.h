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
    // What the record names as changed and not yet put back.
    struct RecordedChanges {
        bool changed = false;         // RoutesModified or KillSwitchActive is 1: something to put back
        bool routesModified = false;  // RoutesModified is 1
        QStringList serverIps;        // the servers whose host routes are still to go
        bool serverIpRefused = false; // a server was recorded that is no dotted IPv4 address
        DnsSettings savedDns;         // the interfaces' DNS to put back
        bool operator==(const RecordedChanges &) const = default;
    };

    // Creates the key when missing, then sets RoutesModified, ServerIP, KillSwitchActive and
    // OriginalDns. ServerIP holds the servers' dotted IPv4 addresses separated by commas (one
    // address, as older records hold, reads the same); anything else is left out. dnsRecord
    // is the form TunDns::record writes (anything else is written as its sound part).
    static QString registryWrite(int routesModified, const QStringList &serverIps, const QString &dnsRecord = {});

    // Prints "<interface>=dhcp", "<interface>=<server>,<server>" or "<interface>=absent" for
    // each interface asked about: the static servers the interface keeps in its TCP/IP
    // settings, none meaning DHCP. A line for every interface, so that an answer that leaves
    // one out can be told from an interface that is not there.
    static QString dnsRead(const QStringList &interfaceNames);

    // Removes every firewall rule whose display name or name matches "HalvoVPN-Tun*".
    static QString firewallRuleCleanup();

    // Prints each value of the record as "<name>=<value>", all four always (empty when the
    // record or the value is missing), then "RecordEnd": the fields are read by their exact
    // names, whatever the system's language.
    static QString recordRead();

    // Reads the output of recordRead: an answer only when it holds each field once and the
    // end line. The servers count while RoutesModified is 1; the DNS while either flag is.
    static std::optional<RecordedChanges> readRecord(const QString &output);
};
