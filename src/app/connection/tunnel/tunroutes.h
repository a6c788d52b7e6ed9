#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// One interface's DNS as the user had it: its static servers in order, or none for DHCP.
struct InterfaceDns {
    QString interfaceName;
    QStringList servers;
    bool operator==(const InterfaceDns &) const = default;
};
using DnsSettings = QList<InterfaceDns>;

// The route and interface DNS commands of the tunnel. Free of any controller state, so a
// restore started on close finishes even after the controller is gone.
class TunRoutes {
public:
    static inline const QStringList dnsInterfaces = {QStringLiteral("Wi-Fi"), QStringLiteral("Ethernet")};

    // The gateway of the first line of `route print 0.0.0.0` that names 0.0.0.0 and has at
    // least three fields: its third field. None when there is no such line.
    static std::optional<QString> parseGateway(const QString &routePrintOutput);

    static QStringList hostRouteAdd(const QString &serverIp, const QString &gateway);
    static QStringList halfDefaultAdd(const QString &destination); // "0.0.0.0" or "128.0.0.0"
    // Raise AppError for an interface name holding a double quote: it cannot be quoted for netsh.
    static QStringList dnsStatic(const QString &interfaceName, const QString &resolver);
    static QStringList dnsDhcp(const QString &interfaceName);
    // The netsh runs that put an interface back as saved: DHCP when nothing was saved for it.
    static QList<QStringList> dnsRestore(const QString &interfaceName, const DnsSettings &saved);

    // "Wi-Fi=dhcp" / "Ethernet=9.9.9.9,149.112.112.112" entries, one a line or separated by
    // "|". Only the tunnel's interfaces and dotted IPv4 servers are taken; anything else is
    // left out, so that interface is put back to DHCP.
    static DnsSettings parseDns(const QString &text);
    // The form parseDns reads, "|"-separated, as the registry record keeps it.
    static QString dnsRecord(const DnsSettings &settings);
    // settings without the interfaces that use only resolver, the tunnel's own: that is never
    // the user's DNS, and such an interface goes back to DHCP.
    static DnsSettings withoutResolver(DnsSettings settings, const QString &resolver);
    // Each tunnel interface's DNS now. Empty when it cannot be read (logged).
    static QCoro::Task<DnsSettings> readDns();

    // Deletes both half-default routes, the host route of serverIp when given, and puts the
    // interfaces' DNS back as saved; each command in turn, exit codes not read. Raises only
    // when a command cannot be started.
    static QCoro::Task<> restore(std::optional<QString> serverIp, DnsSettings savedDns);

    // Writes the registry record; a failure to run is logged.
    static QCoro::Task<> writeRegistry(int routesModified, QString serverIp, DnsSettings savedDns = {});
};
