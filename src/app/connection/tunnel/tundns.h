#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One interface's DNS as the user had it: its static servers in order, or none for DHCP;
// or left as it is, when the tunnel is not known to have changed it. A read of the machine
// also says when the interface is not there (absent).
struct InterfaceDns {
    QString interfaceName;
    QStringList servers;
    bool leftAlone = false;
    bool absent = false;
    bool operator==(const InterfaceDns &) const = default;
};
// The DNS to put back, one entry an interface; an interface without one goes back to DHCP.
using DnsSettings = QList<InterfaceDns>;

// The saved DNS in the form the registry record keeps and the DNS read prints.
class TunDns {
public:
    static inline const QStringList interfaces = {QStringLiteral("Wi-Fi"), QStringLiteral("Ethernet")};

    // "Wi-Fi=dhcp" / "Ethernet=9.9.9.9,149.112.112.112" / "Wi-Fi=unchanged" / "Wi-Fi=absent"
    // entries, one a line or separated by "|". Only the tunnel's interfaces and dotted IPv4 servers are
    // taken; anything else is left out, so that interface is put back to DHCP.
    static DnsSettings parse(const QString &text);
    // The form parse reads, "|"-separated, as the registry record keeps it.
    static QString record(const DnsSettings &settings);
    // Every tunnel interface left as it is.
    static DnsSettings leftAlone();
    // The DNS a new change of both interfaces must put back: settings' saved servers, and for
    // each interface it does not name (or leaves alone) fallback's; an absent one left alone.
    static DnsSettings completed(DnsSettings settings, const DnsSettings &fallback);
    // settings, with every tunnel interface it does not name left alone: nothing says what
    // that interface had, so it is not changed.
    static DnsSettings unknownLeftAlone(DnsSettings settings);
    static bool isLeftAlone(const DnsSettings &settings, const QString &interfaceName);
    // The entry settings hold for the interface; none when they do not name it.
    static std::optional<InterfaceDns> entry(const DnsSettings &settings, const QString &interfaceName);
    // A read of the machine that names every tunnel interface, as it should.
    static bool namesEveryInterface(const DnsSettings &settings);
    // The machine (as read) shows the interface as saved: its servers in order, or DHCP.
    static bool isBack(const InterfaceDns &saved, const DnsSettings &read);
};
