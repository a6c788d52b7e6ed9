/*
 * Simulates a machine's routes, per-interface DNS servers and the tunnel's registry record, and
 * answers matching route, netsh and powershell commands by reading or changing that state. It
 * returns nullopt for anything else, so the runner falls back to its default. Routes are held as
 * "destination/mask/gateway" strings. For DNS, an empty server list means DHCP and a missing
 * interface means the interface does not exist.
 */
#include "fakenetwork.h"

#include "app/connection/tunnel/tundns.h"
#include "app/connection/tunnel/tunscripts.h"

#include <QRegularExpression>

namespace {
const QString kDefaultRoute = QStringLiteral("0.0.0.0/0.0.0.0/192.168.1.1");
// This order fixes the order of the lines in the record read's output.
const char *const kFields[] = {"RoutesModified", "ServerIP", "KillSwitchActive", "OriginalDns"};

CommandResult ok(const QString &out = {}) { return CommandResult{0, out, {}}; }
CommandResult failed(const QString &text) { return CommandResult{1, text, {}}; }

// For example, the argument name="A" gives A for the key name. The result is empty when no
// argument carries the key.
QString netshValue(const QStringList &arguments, const QString &key) {
    for (const QString &argument : arguments)
        if (argument.startsWith(key + QLatin1Char('=')))
            return argument.mid(key.size() + 1).remove(QLatin1Char('"'));
    return {};
}
} // namespace

FakeNetwork::FakeNetwork() {
    _routes << kDefaultRoute;
    // Every interface the tunnel code knows starts on DHCP, which is an empty list.
    for (const QString &interfaceName : TunDns::interfaces)
        _dns.insert(interfaceName, {});
    // The record starts with RoutesModified 0, KillSwitchActive 0, and empty ServerIP and
    // OriginalDns.
    setRecord(0, {}, 0, {});
}

void FakeNetwork::addRoute(const QString &destination, const QString &mask, const QString &gateway) {
    _routes << destination + QLatin1Char('/') + mask + QLatin1Char('/') + gateway;
}

void FakeNetwork::setDns(const QString &interfaceName, const QStringList &servers) { _dns.insert(interfaceName, servers); }

void FakeNetwork::removeInterface(const QString &interfaceName) { _dns.remove(interfaceName); }

void FakeNetwork::setRecord(int routesModified, const QString &serverIp, int killSwitchActive, const QString &originalDns) {
    _record = {{QStringLiteral("RoutesModified"), QString::number(routesModified)},
               {QStringLiteral("ServerIP"), serverIp},
               {QStringLiteral("KillSwitchActive"), QString::number(killSwitchActive)},
               {QStringLiteral("OriginalDns"), originalDns}};
}

bool FakeNetwork::hasRoute(const QString &destination, const QString &mask) const {
    for (const QString &route : _routes)
        if (route.startsWith(destination + QLatin1Char('/') + mask + QLatin1Char('/')))
            return true;
    return false;
}

QStringList FakeNetwork::dns(const QString &interfaceName) const { return _dns.value(interfaceName); }

QString FakeNetwork::routePrint() const {
    QString out = QStringLiteral("===========================================================================\r\n"
                                 "Active Routes:\r\nNetwork Destination        Netmask          Gateway       Interface  Metric\r\n");
    // Sorting a copy fixes the row order of the printed table whatever order _routes holds.
    QStringList routes(_routes.begin(), _routes.end());
    routes.sort();
    for (const QString &route : routes) {
        const QStringList parts = route.split(QLatin1Char('/'));
        out += QStringLiteral("%1 %2 %3 192.168.1.100 25\r\n").arg(parts[0].rightJustified(17), parts[1].rightJustified(16),
                                                                  parts[2].rightJustified(16));
    }
    return out;
}

std::optional<CommandResult> FakeNetwork::answer(const QString &tool, const QStringList &arguments) {
    if (tool == QLatin1String("route") && arguments == QStringList{QStringLiteral("print")})
        return ok(routePrint());
    if (tool == QLatin1String("route") && arguments.value(0) == QLatin1String("add") && arguments.size() == 5) {
        const QString route = arguments[1] + QLatin1Char('/') + arguments[3] + QLatin1Char('/') + arguments[4];
        if (hasRoute(arguments[1], arguments[3]))
            return failed(QStringLiteral("The route addition failed: The object already exists."));
        _routes << route;
        return ok();
    }
    if (tool == QLatin1String("route") && arguments.value(0) == QLatin1String("delete")) {
        // A delete with no mask is taken as a host route. Only the first matching entry is
        // removed, and the loop returns at once after the removal.
        const QString mask = arguments.size() >= 4 ? arguments[3] : QStringLiteral("255.255.255.255");
        for (const QString &route : _routes)
            if (route.startsWith(arguments.value(1) + QLatin1Char('/') + mask + QLatin1Char('/'))) {
                _routes.remove(route);
                return ok();
            }
        return failed(QStringLiteral("The route deletion failed: Element not found."));
    }
    // arguments[2] is the verb. "set" with source=dhcp empties the list; any other "set" replaces
    // it with the one addr. Otherwise addr is appended unless it is already there. Names not in
    // the map fail, including interfaces dropped with removeInterface().
    if (tool == QLatin1String("netsh") && arguments.value(0) == QLatin1String("interface") && arguments.value(3) == QLatin1String("dns")) {
        const QString name = netshValue(arguments, QStringLiteral("name"));
        if (!_dns.contains(name))
            return failed(QStringLiteral("The filename, directory name, or volume label syntax is incorrect."));
        const QString address = netshValue(arguments, QStringLiteral("addr"));
        if (arguments[2] == QLatin1String("set"))
            _dns.insert(name, netshValue(arguments, QStringLiteral("source")) == QLatin1String("dhcp") ? QStringList{}
                                                                                                       : QStringList{address});
        else if (!_dns[name].contains(address))
            _dns[name] << address;
        return ok();
    }
    if (tool != QLatin1String("powershell") || arguments.isEmpty())
        return std::nullopt;
    // Scripts are recognised only when their text equals the script the tunnel code builds.
    const QString script = arguments.last();
    if (script == TunScripts::dnsRead(TunDns::interfaces)) {
        QString out;
        for (const QString &interfaceName : TunDns::interfaces)
            out += interfaceName + QLatin1Char('=') +
                   (!_dns.contains(interfaceName)       ? QStringLiteral("absent")
                    : _dns[interfaceName].isEmpty() ? QStringLiteral("dhcp")
                                                    : _dns[interfaceName].join(QLatin1Char(','))) +
                   QStringLiteral("\r\n");
        return ok(out);
    }
    if (script == TunScripts::recordRead()) {
        QString out;
        for (const char *field : kFields)
            out += QLatin1String(field) + QLatin1Char('=') + _record.value(QLatin1String(field)) + QStringLiteral("\r\n");
        // The closing RecordEnd line follows the fields.
        return ok(out + QStringLiteral("RecordEnd\r\n"));
    }
    static const QRegularExpression value(QStringLiteral("-Name '(\\w+)' -Value '?([^' ]*)'? -Type"));
    // Every match is stored, including names outside kFields, which the record read never reports.
    if (script.contains(TunScripts::registryKey) && script.contains(QLatin1String("Set-ItemProperty"))) {
        for (auto match = value.globalMatch(script); match.hasNext();) {
            const QRegularExpressionMatch set = match.next();
            _record.insert(set.captured(1), set.captured(2));
        }
        return ok();
    }
    return std::nullopt;
}
