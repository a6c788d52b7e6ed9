/*
 * Builds the route and netsh argument lists of the tunnel, and reads the machine's route table and
 * interface DNS through the platform's command runner. The parsers take `route print` text, so one
 * read from readRouteTable can answer both tunnelHalfDefaults and hasHostRoute. Each read logs a
 * failed run, a thrown error or an incomplete answer and returns none, so callers can tell no
 * answer from an empty one.
 */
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
    // netsh takes the name inside double quotes and has no escape for one, so such a name is
    // refused rather than left to split the argument.
    if (interfaceName.contains(QLatin1Char('"')))
        throw AppError(QStringLiteral("Interface name holds a double quote: %1").arg(interfaceName));
    return QStringLiteral("name=\"%1\"").arg(interfaceName);
}

QStringList dnsCommand(const QString &verb, const QString &interfaceName) {
    return {QStringLiteral("interface"), QStringLiteral("ip"), verb, QStringLiteral("dns"), nameArgument(interfaceName)};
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

bool TunRoutes::hasHostRoute(const QString &routePrintOutput, const QString &address) {
    const QRegularExpression line(QStringLiteral("^\\s*%1\\s+255\\.255\\.255\\.255\\s").arg(QRegularExpression::escape(address)),
                                  QRegularExpression::MultilineOption);
    return line.match(routePrintOutput).hasMatch();
}

QCoro::Task<std::optional<QString>> TunRoutes::readRouteTable() {
    static const QRegularExpression defaultRoute(QStringLiteral("^\\s*0\\.0\\.0\\.0\\s+0\\.0\\.0\\.0\\s+\\d"),
                                                 QRegularExpression::MultilineOption);
    try {
        QStringList arguments;
        arguments << QStringLiteral("print");
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("route"), arguments);
        // A zero exit code alone is no answer: the listing must also hold a default route whose
        // gateway starts with a digit, or an empty listing would read as a table without the
        // tunnel's routes.
        if (result.exitCode == 0 && defaultRoute.match(result.stdOut).hasMatch())
            co_return result.stdOut;
        logLine(QStringLiteral("⚠️ [TUN] No answer from the route table (exit code %1)").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [TUN] Could not read the route table: %1").arg(errorText(error)));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> TunRoutes::readTunnelHalfDefaults() {
    const std::optional<QString> table = co_await readRouteTable();
    if (!table)
        co_return std::nullopt;
    co_return tunnelHalfDefaults(*table);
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
    // No saved entry and an empty server list both mean DHCP.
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
        const DnsSettings read = TunDns::parse(result.stdOut);
        // The parsed output must name every interface of TunDns::interfaces, absent ones included,
        // so a run that lost a line is none rather than a partial answer.
        if (result.exitCode == 0 && TunDns::namesEveryInterface(read))
            co_return read;
        logLine(QStringLiteral("⚠️ [TUN] No answer from the interfaces' DNS read (exit code %1)").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [TUN] Could not read the interfaces' DNS: %1").arg(errorText(error)));
    }
    co_return std::nullopt;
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
