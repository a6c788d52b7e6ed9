#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One interface's DNS as the user had it: its static servers in order, or none for DHCP.
struct InterfaceDns {
    QString interfaceName;
    QStringList servers;
    bool operator==(const InterfaceDns &) const = default;
};
// The DNS the tunnel changed and must put back, one entry an interface; an interface without
// an entry was not changed and is left alone.
using DnsSettings = QList<InterfaceDns>;

// The saved DNS in the form the registry record keeps and the DNS read prints.
class TunDns {
public:
    static inline const QStringList interfaces = {QStringLiteral("Wi-Fi"), QStringLiteral("Ethernet")};

    // "Wi-Fi=dhcp" / "Ethernet=9.9.9.9,149.112.112.112" entries, one a line or separated by
    // "|". Only the tunnel's interfaces are taken, each once; one whose servers are not
    // dotted IPv4 addresses goes back to DHCP.
    static DnsSettings parse(const QString &text);
    // The form parse reads, "|"-separated, as the registry record keeps it.
    static QString record(const DnsSettings &settings);
    // settings, with each tunnel interface it does not name taken from fallback, else DHCP:
    // the tunnel changes both, so both go back even when the user's could not be read.
    static DnsSettings completed(DnsSettings settings, const DnsSettings &fallback);
};
