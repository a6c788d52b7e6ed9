#pragma once

#include "tundns.h"
#include "platform/commandrunner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// The route and interface DNS commands of the tunnel. Free of any controller state, so a
// restore started on close finishes even after the controller is gone.
class TunRoutes {
public:
    // The gateway of the first line of `route print 0.0.0.0` that names 0.0.0.0 and has at
    // least three fields: its third field. None when there is no such line.
    static std::optional<QString> parseGateway(const QString &routePrintOutput);

    // The half-default routes into the tunnel's gateway that a `route print` lists: "0.0.0.0",
    // "128.0.0.0", both or neither. Only the tunnel sends traffic to that gateway.
    static QStringList tunnelHalfDefaults(const QString &routePrintOutput);
    // A host route to the address (mask 255.255.255.255) is in the listing.
    static bool hasHostRoute(const QString &routePrintOutput, const QString &address);
    // The whole route table as `route print` lists it; none when it gives no answer (it cannot
    // run, fails, or lists no default route: a table without one is a table left out). Read
    // from its numbers alone, so any language of the system reads the same.
    static QCoro::Task<std::optional<QString>> readRouteTable();
    // The tunnel's half-default routes of the machine now; none when the table cannot be read.
    static QCoro::Task<std::optional<QStringList>> readTunnelHalfDefaults();

    static QStringList hostRouteAdd(const QString &serverIp, const QString &gateway);
    static QStringList halfDefaultAdd(const QString &destination); // "0.0.0.0" or "128.0.0.0"
    // Raise AppError for an interface name holding a double quote: it cannot be quoted for netsh.
    static QStringList dnsStatic(const QString &interfaceName, const QString &resolver);
    static QStringList dnsDhcp(const QString &interfaceName);
    // The netsh runs that put an interface back as saved: DHCP when nothing was saved for it,
    // none when it is left alone.
    static QList<QStringList> dnsRestore(const QString &interfaceName, const DnsSettings &saved);

    // Each tunnel interface's DNS now, an absent interface named so. None when the read gives
    // no answer: it cannot run, fails, or leaves out an interface (logged).
    static QCoro::Task<std::optional<DnsSettings>> readDns();

    // Writes the registry record; true when written. A failure is logged.
    static QCoro::Task<bool> writeRegistry(int routesModified, QStringList serverIps, DnsSettings savedDns = {});
};
