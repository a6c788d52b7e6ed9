/*
 * Builds the argument lists for route and netsh that add the tunnel's routes and set interface
 * DNS. restore and writeRegistry run commands through the platform's command runner as coroutines,
 * awaiting each command before the next starts, so the deletes and DNS resets happen strictly in
 * order.
 */
#include "tunroutes.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/utils/tunscripts.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

#include <QRegularExpression>

namespace {
const QString kHalfMask = QStringLiteral("128.0.0.0");

// The interface name goes inside double quotes in a single name= argument.
QString nameArgument(const QString &interfaceName) { return QStringLiteral("name=\"%1\"").arg(interfaceName); }
} // namespace

std::optional<QString> TunRoutes::parseGateway(const QString &routePrintOutput) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    for (const QString &line : routePrintOutput.split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("0.0.0.0")))
            continue;
        const QStringList fields = line.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
        if (fields.size() >= 3)
            return fields.at(2);
    }
    return std::nullopt;
}

QStringList TunRoutes::hostRouteAdd(const QString &serverIp, const QString &gateway) {
    // A /32 route that sends traffic for the server address through the given gateway.
    return {QStringLiteral("add"), serverIp, QStringLiteral("mask"), QStringLiteral("255.255.255.255"), gateway};
}

QStringList TunRoutes::halfDefaultAdd(const QString &destination) {
    return {QStringLiteral("add"), destination, QStringLiteral("mask"), kHalfMask, QStringLiteral("172.19.0.1")};
}

QStringList TunRoutes::dnsStatic(const QString &interfaceName, const QString &resolver) {
    return {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("dns"),
            nameArgument(interfaceName), QStringLiteral("source=static"), QStringLiteral("addr=") + resolver};
}

QStringList TunRoutes::dnsDhcp(const QString &interfaceName) {
    return {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("dns"),
            nameArgument(interfaceName), QStringLiteral("source=dhcp")};
}

QCoro::Task<> TunRoutes::restore(std::optional<QString> serverIp) {
    CommandRunner &commands = Platform::commands();
    const QString route = QStringLiteral("route");
    for (const QString &destination : {QStringLiteral("0.0.0.0"), kHalfMask}) {
        QStringList arguments;
        arguments << QStringLiteral("delete") << destination << QStringLiteral("mask") << kHalfMask;
        co_await commands.run(route, arguments);
    }
    if (serverIp) {
        QStringList arguments;
        arguments << QStringLiteral("delete") << *serverIp;
        co_await commands.run(route, arguments);
    }
    // DNS goes back to DHCP on each listed interface, whether or not the tunnel changed it.
    for (const QString &interfaceName : dnsInterfaces)
        co_await commands.run(QStringLiteral("netsh"), dnsDhcp(interfaceName));
}

QCoro::Task<> TunRoutes::writeRegistry(int routesModified, QString serverIp) {
    // Errors are caught inside the coroutine, so awaiting writeRegistry does not raise for a
    // std::exception from the run.
    try {
        co_await Platform::commands().runPowerShell(TunScripts::registryWrite(routesModified, serverIp));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Registry write failed: %1").arg(errorText(error)));
    }
}
