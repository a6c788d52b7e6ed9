#include "tunroutes.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/validators.h"
#include "tunscripts.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"

#include <QRegularExpression>

namespace {
const QString kHalfMask = QStringLiteral("128.0.0.0");

QString nameArgument(const QString &interfaceName) {
    if (interfaceName.contains(QLatin1Char('"')))
        throw AppError(QStringLiteral("Interface name holds a double quote: %1").arg(interfaceName));
    return QStringLiteral("name=\"%1\"").arg(interfaceName);
}

QStringList dnsCommand(const QString &verb, const QString &interfaceName) {
    return {QStringLiteral("interface"), QStringLiteral("ip"), verb, QStringLiteral("dns"), nameArgument(interfaceName)};
}

bool answered(const CommandResult &result, QLatin1String text) {
    return result.stdOut.contains(text) || result.stdErr.contains(text);
}

// Runs one restoring command; raises when it cannot start or did not take effect.
QCoro::Task<> runPutBack(QString tool, QStringList arguments) {
    const CommandResult result = co_await Platform::commands().run(tool, arguments);
    if (!TunRoutes::putBack(result))
        throw AppError(QStringLiteral("%1 %2 exited with code %3").arg(tool, arguments.join(QLatin1Char(' '))).arg(result.exitCode));
}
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

QStringList TunRoutes::tunnelHalfDefaults(const QString &routePrintOutput) {
    static const QRegularExpression line(QStringLiteral("^\\s*(0\\.0\\.0\\.0|128\\.0\\.0\\.0)\\s+128\\.0\\.0\\.0\\s+172\\.19\\.0\\.1\\s"),
                                         QRegularExpression::MultilineOption);
    QStringList found;
    for (auto match = line.globalMatch(routePrintOutput); match.hasNext();)
        if (const QString destination = match.next().captured(1); !found.contains(destination))
            found << destination;
    return found;
}

QCoro::Task<std::optional<QStringList>> TunRoutes::readTunnelHalfDefaults() {
    try {
        QStringList arguments;
        arguments << QStringLiteral("print");
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("route"), arguments);
        if (result.exitCode == 0)
            co_return tunnelHalfDefaults(result.stdOut);
        logLine(QStringLiteral("⚠️ [TUN] Could not read the route table (exit code %1)").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [TUN] Could not read the route table: %1").arg(errorText(error)));
    }
    co_return std::nullopt;
}

QStringList TunRoutes::hostRouteAdd(const QString &serverIp, const QString &gateway) {
    return {QStringLiteral("add"), serverIp, QStringLiteral("mask"), QStringLiteral("255.255.255.255"), gateway};
}

QStringList TunRoutes::halfDefaultAdd(const QString &destination) {
    return {QStringLiteral("add"), destination, QStringLiteral("mask"), kHalfMask, QStringLiteral("172.19.0.1")};
}

QStringList TunRoutes::dnsStatic(const QString &interfaceName, const QString &resolver) {
    return dnsCommand(QStringLiteral("set"), interfaceName)
           << QStringLiteral("source=static") << QStringLiteral("addr=") + resolver;
}

QStringList TunRoutes::dnsDhcp(const QString &interfaceName) {
    return dnsCommand(QStringLiteral("set"), interfaceName) << QStringLiteral("source=dhcp");
}

QList<QStringList> TunRoutes::dnsRestore(const QString &interfaceName, const DnsSettings &saved) {
    if (TunDns::isLeftAlone(saved, interfaceName))
        return {};
    const auto found = std::find_if(saved.begin(), saved.end(),
                                    [&](const InterfaceDns &entry) { return entry.interfaceName == interfaceName; });
    if (found == saved.end() || found->servers.isEmpty())
        return {dnsDhcp(interfaceName)};
    QList<QStringList> commands{dnsStatic(interfaceName, found->servers.first())};
    for (int i = 1; i < found->servers.size(); ++i)
        commands << (dnsCommand(QStringLiteral("add"), interfaceName)
                     << QStringLiteral("addr=") + found->servers.at(i) << QStringLiteral("index=%1").arg(i + 1));
    return commands;
}

QCoro::Task<std::optional<DnsSettings>> TunRoutes::readDns() {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(TunScripts::dnsRead(TunDns::interfaces));
        if (result.exitCode == 0)
            co_return TunDns::parse(result.stdOut);
        logLine(QStringLiteral("⚠️ [TUN] Could not read the interfaces' DNS (exit code %1)").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [TUN] Could not read the interfaces' DNS: %1").arg(errorText(error)));
    }
    co_return std::nullopt;
}

QCoro::Task<> TunRoutes::restore(QStringList serverIps, DnsSettings savedDns) {
    const QString route = QStringLiteral("route");
    for (const QString &destination : {QStringLiteral("0.0.0.0"), kHalfMask}) {
        QStringList arguments;
        arguments << QStringLiteral("delete") << destination << QStringLiteral("mask") << kHalfMask;
        co_await runPutBack(route, arguments);
    }
    for (const QString &serverIp : serverIps) {
        QStringList arguments;
        arguments << QStringLiteral("delete") << serverIp;
        co_await runPutBack(route, arguments);
    }
    for (const QString &interfaceName : TunDns::interfaces)
        for (const QStringList &arguments : dnsRestore(interfaceName, savedDns))
            co_await runPutBack(QStringLiteral("netsh"), arguments);
}

bool TunRoutes::putBack(const CommandResult &result) {
    return result.exitCode == 0 || answered(result, QLatin1String("Element not found")) ||
           answered(result, QLatin1String("No rules match the specified criteria")) ||
           answered(result, QLatin1String("The object already exists")) ||
           answered(result, QLatin1String("The filename, directory name, or volume label syntax is incorrect"));
}

QCoro::Task<bool> TunRoutes::restoreAndClearRecord(QStringList serverIps, DnsSettings savedDns) {
    try {
        co_await restore(serverIps, savedDns);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Error restoring routes: %1").arg(errorText(error)));
        co_return false;
    }
    co_await writeRegistry(0, QStringList());
    co_return true;
}

bool TunRoutes::alreadyInPlace(const CommandResult &result) {
    return result.exitCode != 0 && answered(result, QLatin1String("The object already exists"));
}

QCoro::Task<bool> TunRoutes::writeRegistry(int routesModified, QStringList serverIps, DnsSettings savedDns) {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(
            TunScripts::registryWrite(routesModified, serverIps, TunDns::record(savedDns)));
        if (result.exitCode == 0)
            co_return true;
        logLine(QStringLiteral("❌ [TUN] Registry write failed with exit code %1").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Registry write failed: %1").arg(errorText(error)));
    }
    co_return false;
}
