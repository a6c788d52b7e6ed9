// route print / add / delete over state "routes", answering as Windows' route.exe does.
#include "commands.h"
#include "ipv4.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The separator line that print puts ahead of the interface list and between every later section
// of its output.
const QString kRule = QStringLiteral("===========================================================================\r\n");
// Shown in the Interface column for a route with no "interface" field. add stores a given
// interface under "if", not "interface", so every route it adds prints this address.
const QString kDefaultInterface = QStringLiteral("192.168.1.100");
// Shown for a route with no "metric"; add stores a metric only when one is given.
constexpr int kDefaultMetric = 25;

// Keywords compare without regard to case, so "MASK", "Print" and "mask" are all accepted.
bool is(const QString &arg, const char *word) { return arg.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// Errors go to standard output, not the error stream, with exit code 1 and a CRLF appended.
Reply fail(const QString &text) { return Reply{1, text + QStringLiteral("\r\n"), {}}; }

QString routeInterface(const QJsonObject &route) {
    const QString value = route.value("interface").toString();
    return value.isEmpty() ? kDefaultInterface : value;
}

QString routeLine(const QJsonObject &route) {
    const auto column = [](const QString &text, int width) { return text.rightJustified(width); };
    return column(route.value("destination").toString(), 17) + column(route.value("mask").toString(), 17) +
           column(route.value("gateway").toString(), 17) + column(routeInterface(route), 17) +
           column(QString::number(route.value("metric").toInt(kDefaultMetric)), 7) + QStringLiteral("\r\n");
}

bool destinationMatches(const QString &pattern, const QString &destination) {
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == destination;
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(destination).hasMatch();
}

Reply print(const QJsonObject &state, const QString &filter) {
    // An empty filter keeps every route.
    QList<QJsonObject> routes;
    for (const QJsonValue &value : state.value("routes").toArray())
        if (filter.isEmpty() || destinationMatches(filter, value.toObject().value("destination").toString()))
            routes.append(value.toObject());
    // Windows lists routes by destination, then by mask.
    std::stable_sort(routes.begin(), routes.end(), [](const QJsonObject &a, const QJsonObject &b) {
        // A destination or mask that does not parse sorts as 0, ahead of everything. Because the
        // sort is stable, equal keys keep their order in the state.
        const auto key = [](const QJsonObject &r) {
            return std::pair(parseIpv4(r.value("destination").toString()).value_or(0),
                             parseIpv4(r.value("mask").toString()).value_or(0));
        };
        return key(a) < key(b);
    });

    QString out = kRule + QStringLiteral("Interface List\r\n");
    const QJsonArray adapters = state.value("adapters").toArray();
    for (int i = 0; i < adapters.size(); ++i) {
        // Adapters are numbered from 11 in state order, and the number is repeated as two hex
        // digits in the fake MAC address. For example, the third adapter gets index 13 and "0d".
        const int index = 11 + i;
        out += QStringLiteral(" %1...00 15 5d 01 02 %2 ......%3\r\n")
                   .arg(index)
                   .arg(index, 2, 16, QLatin1Char('0'))
                   .arg(adapters[i].toObject().value("name").toString());
    }
    out += QStringLiteral("  1...........................Software Loopback Interface 1\r\n") + kRule +
           QStringLiteral("\r\nIPv4 Route Table\r\n") + kRule + QStringLiteral("Active Routes:\r\n");
    // The route list prints "None" when there are no routes or the filter matched nothing; the
    // exit code is still 0.
    if (routes.isEmpty())
        out += QStringLiteral("  None\r\n");
    else {
        out += QStringLiteral("Network Destination        Netmask          Gateway       Interface  Metric\r\n");
        for (const QJsonObject &route : routes)
            out += routeLine(route);
    }
    // The persistent routes and the IPv6 table are always printed as empty.
    out += kRule + QStringLiteral("Persistent Routes:\r\n  None\r\n\r\nIPv6 Route Table\r\n") + kRule +
           QStringLiteral("Active Routes:\r\n  None\r\n") + kRule + QStringLiteral("Persistent Routes:\r\n  None\r\n");
    return Reply{0, out, {}};
}

// route add DEST [mask MASK] GATEWAY [metric N] [if N]
std::optional<Reply> add(QJsonObject &state, const QStringList &args) {
    // The default host mask makes a bare "route add DEST GATEWAY" add a /32 route.
    QString destination, mask = QStringLiteral("255.255.255.255"), gateway, interfaceIndex;
    // -1 means no metric was given. Accepted metrics are 1 to 9999, so the test at the insert step
    // tells the two cases apart.
    int metric = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // A keyword given as the last argument has no value to take.
        if ((is(arg, "mask") || is(arg, "metric") || is(arg, "if")) && i + 1 >= args.size())
            return fail(QStringLiteral("route: bad argument %1").arg(arg));
        if (is(arg, "mask"))
            mask = args[++i];
        else if (is(arg, "metric")) {
            bool ok = false;
            metric = args[++i].toInt(&ok);
            if (!ok || metric < 1 || metric > 9999)
                return fail(QStringLiteral("route: bad argument %1").arg(args[i]));
        } else if (is(arg, "if"))
            interfaceIndex = args[++i];
        else if (destination.isEmpty())
            destination = arg;
        else if (gateway.isEmpty())
            gateway = arg;
        else
            return fail(QStringLiteral("route: bad argument %1").arg(arg));
    }
    // A missing destination or gateway stays empty, and an empty string fails to parse.
    const auto dest = parseIpv4(destination), netmask = parseIpv4(mask), via = parseIpv4(gateway);
    if (!dest || !netmask || !via)
        return fail(QStringLiteral("The route addition failed: The parameter is incorrect."));
    if ((*dest & *netmask) != *dest)
        return fail(QStringLiteral("The route addition failed: The specified mask parameter is invalid. "
                                   "(Destination & Mask) != Destination."));
    const QString key = formatIpv4(*dest) + QLatin1Char('/') + formatIpv4(*netmask);
    if (state.value("failing_routes").toArray().contains(key))
        return fail(QStringLiteral("The route addition failed: Access is denied."));
    QJsonArray routes = state.value("routes").toArray();
    // A route counts as a duplicate only when destination, mask and gateway are all equal. Metric
    // and interface are not compared, so the same network through another gateway is added as a
    // second route.
    for (const QJsonValue &value : routes) {
        const QJsonObject route = value.toObject();
        if (route.value("destination").toString() == formatIpv4(*dest) &&
            route.value("mask").toString() == formatIpv4(*netmask) && route.value("gateway").toString() == formatIpv4(*via))
            return fail(QStringLiteral("The route addition failed: The object already exists."));
    }
    QJsonObject route{{"destination", formatIpv4(*dest)}, {"mask", formatIpv4(*netmask)}, {"gateway", formatIpv4(*via)}};
    if (metric > 0)
        route.insert("metric", metric);
    if (!interfaceIndex.isEmpty())
        route.insert("if", interfaceIndex);
    routes.append(route);
    state.insert("routes", routes);
    return Reply{0, QStringLiteral(" OK!\r\n"), {}};
}

// route delete DEST [mask MASK] [GATEWAY]; DEST may hold "*" wildcards.
std::optional<Reply> remove(QJsonObject &state, const QStringList &args) {
    QString destination, mask, gateway;
    for (int i = 0; i < args.size(); ++i) {
        // "mask" is the only keyword here. "metric" or "if" would be taken as the destination or
        // gateway and then fail to parse.
        if (is(args[i], "mask")) {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("route: bad argument mask"));
            mask = args[++i];
        } else if (destination.isEmpty())
            destination = args[i];
        else if (gateway.isEmpty())
            gateway = args[i];
        else
            return fail(QStringLiteral("route: bad argument %1").arg(args[i]));
    }
    // A destination with '*' skips the address check. Matching below compares the mask and gateway
    // as the text given, against the canonical text stored by add.
    if (destination.isEmpty() || (!destination.contains(QLatin1Char('*')) && !parseIpv4(destination)) ||
        (!mask.isEmpty() && !parseIpv4(mask)) || (!gateway.isEmpty() && !parseIpv4(gateway)))
        return fail(QStringLiteral("The route deletion failed: The parameter is incorrect."));
    QJsonArray kept;
    int removed = 0;
    // Every matching route is removed in one call. When none matches, the state is left as it was.
    for (const QJsonValue &value : state.value("routes").toArray()) {
        const QJsonObject route = value.toObject();
        const bool match = destinationMatches(destination, route.value("destination").toString()) &&
                           (mask.isEmpty() || route.value("mask").toString() == mask) &&
                           (gateway.isEmpty() || route.value("gateway").toString() == gateway);
        if (match)
            ++removed;
        else
            kept.append(route);
    }
    if (removed == 0)
        return fail(QStringLiteral("The route deletion failed: Element not found."));
    state.insert("routes", kept);
    return Reply{0, QStringLiteral(" OK!\r\n"), {}};
}

HandlerRegistration routeCommands("route", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (call.tool != QLatin1String("route") || call.args.isEmpty())
        return std::nullopt;
    QStringList args = call.args;
    const QString verb = args.takeFirst();
    // "print -4" is accepted, and the flag is dropped. At most one filter may follow;
    // args.value(0) gives an empty filter when there is none.
    if (is(verb, "print")) {
        if (!args.isEmpty() && is(args.first(), "-4"))
            args.removeFirst();
        if (args.size() > 1)
            return std::nullopt;
        return print(state, args.value(0));
    }
    if (is(verb, "add"))
        return add(state, args);
    if (is(verb, "delete"))
        return remove(state, args);
    // An unknown verb, or more than one print filter, returns nothing, so main reports the command
    // line as unknown.
    return std::nullopt;
});

} // namespace
