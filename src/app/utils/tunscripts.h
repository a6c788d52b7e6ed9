#pragma once

#include <QString>

// The PowerShell scripts of the tunnel: the registry record under HKCU:\Software\HalvoVPN
// (values RoutesModified, ServerIP, KillSwitchActive) and the clean-up of its firewall rules.
class TunScripts {
public:
    static inline const QString registryKey = QStringLiteral("HKCU:\\Software\\HalvoVPN");

    // Creates the key when missing, then sets RoutesModified, ServerIP and KillSwitchActive.
    // serverIp must be a dotted IPv4 address or empty.
    static QString registryWrite(int routesModified, const QString &serverIp);

    // Removes every firewall rule whose display name or name matches "HalvoVPN-Tun*".
    static QString firewallRuleCleanup();

    // Prints "CLEANUP_NEEDED" and the ServerIP value on the next line when RoutesModified
    // is 1, then "FIREWALL_CLEANUP_NEEDED" when KillSwitchActive is 1.
    static QString startupCheck();
};
