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
const QString kDhcp = QStringLiteral("dhcp");
constexpr int kMostServers = 8;

QString nameArgument(const QString &interfaceName) {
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

DnsSettings TunRoutes::parseDns(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[\\n|]"));
    DnsSettings settings;
    for (const QString &raw : text.split(separators, Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        InterfaceDns dns{entry.left(eq), {}};
        const QString value = entry.mid(eq + 1).trimmed();
        if (!dnsInterfaces.contains(dns.interfaceName) ||
            std::any_of(settings.begin(), settings.end(),
                        [&](const InterfaceDns &known) { return known.interfaceName == dns.interfaceName; }))
            continue;
        if (value.compare(kDhcp, Qt::CaseInsensitive) != 0) {
            dns.servers = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString &server : dns.servers)
                server = server.trimmed();
            if (dns.servers.isEmpty() || dns.servers.size() > kMostServers ||
                !std::all_of(dns.servers.begin(), dns.servers.end(), Validators::isDottedIpv4))
                continue;
        }
        settings << dns;
    }
    return settings;
}

QString TunRoutes::dnsRecord(const DnsSettings &settings) {
    QStringList entries;
    for (const InterfaceDns &dns : settings)
        entries << dns.interfaceName + QLatin1Char('=') + (dns.servers.isEmpty() ? kDhcp : dns.servers.join(QLatin1Char(',')));
    return entries.join(QLatin1Char('|'));
}

DnsSettings TunRoutes::withoutResolver(DnsSettings settings, const QString &resolver) {
    settings.removeIf([&](const InterfaceDns &dns) {
        if (dns.servers != QStringList{resolver})
            return false;
        logLine(QStringLiteral("⚠️ [TUN] %1 uses the tunnel's resolver - it goes back to DHCP").arg(dns.interfaceName));
        return true;
    });
    return settings;
}

QCoro::Task<DnsSettings> TunRoutes::readDns() {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(TunScripts::dnsRead(dnsInterfaces));
        if (result.exitCode == 0)
            co_return parseDns(result.stdOut);
        logLine(QStringLiteral("⚠️ [TUN] Could not read the interfaces' DNS (exit code %1)").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [TUN] Could not read the interfaces' DNS: %1").arg(errorText(error)));
    }
    co_return DnsSettings{};
}

QCoro::Task<> TunRoutes::restore(std::optional<QString> serverIp, DnsSettings savedDns) {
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
    for (const QString &interfaceName : dnsInterfaces)
        for (const QStringList &arguments : dnsRestore(interfaceName, savedDns))
            co_await commands.run(QStringLiteral("netsh"), arguments);
}

QCoro::Task<> TunRoutes::writeRegistry(int routesModified, QString serverIp, DnsSettings savedDns) {
    try {
        co_await Platform::commands().runPowerShell(
            TunScripts::registryWrite(routesModified, serverIp, dnsRecord(savedDns)));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Registry write failed: %1").arg(errorText(error)));
    }
}
