#pragma once

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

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
    static QStringList dnsStatic(const QString &interfaceName, const QString &resolver);
    static QStringList dnsDhcp(const QString &interfaceName);

    // Deletes both half-default routes, the host route of serverIp when given, and returns
    // the interfaces' DNS to DHCP; each command in turn, exit codes not read. Raises only
    // when a command cannot be started.
    static QCoro::Task<> restore(std::optional<QString> serverIp);

    // Writes the registry record; a failure to run is logged.
    static QCoro::Task<> writeRegistry(int routesModified, QString serverIp);
};
