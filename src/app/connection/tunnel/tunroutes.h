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
    // Those of the machine now; none when the table cannot be read (logged).
    static QCoro::Task<std::optional<QStringList>> readTunnelHalfDefaults();

    static QStringList hostRouteAdd(const QString &serverIp, const QString &gateway);
    static QStringList halfDefaultAdd(const QString &destination); // "0.0.0.0" or "128.0.0.0"
    // Raise AppError for an interface name holding a double quote: it cannot be quoted for netsh.
    static QStringList dnsStatic(const QString &interfaceName, const QString &resolver);
    static QStringList dnsDhcp(const QString &interfaceName);
    // The netsh runs that put an interface back as saved: DHCP when nothing was saved for it,
    // none when it is left alone.
    static QList<QStringList> dnsRestore(const QString &interfaceName, const DnsSettings &saved);

    // Each tunnel interface's DNS now (an interface not on the machine is not named). None
    // when it cannot be read (logged).
    static QCoro::Task<std::optional<DnsSettings>> readDns();

    // Deletes both half-default routes and the host route of each server given, and puts
    // the interfaces' DNS back as saved; each command in turn. Raises at a command that
    // cannot be started or did not take effect (see putBack).
    static QCoro::Task<> restore(QStringList serverIps, DnsSettings savedDns);
    // restore, then the registry record cleared; a restore that could not run is logged and
    // keeps the record, so the next start undoes the rest. True when restored.
    static QCoro::Task<bool> restoreAndClearRecord(QStringList serverIps, DnsSettings savedDns);

    // Writes the registry record; true when written. A failure is logged.
    static QCoro::Task<bool> writeRegistry(int routesModified, QStringList serverIps, DnsSettings savedDns = {});
    // A restoring command's answer: it took effect, or nothing was left to do (the route or
    // rule is gone already, the DNS server is set already, the interface is not on this machine).
    static bool putBack(const CommandResult &result);
    // route add's answer for a route that is in the table already, as it was asked for.
    static bool alreadyInPlace(const CommandResult &result);
};
