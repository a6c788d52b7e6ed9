/*
 * Compares two JSON snapshots of the simulated machine and phrases each difference in words.
 * machineDifference walks the routes, adapters, firewall rules and profile outbound actions, then
 * the registry as a whole, then every other top-level key. unrecordedLeftovers keeps only the new
 * state that the client's registry records would not undo on a later start; it reads those records
 * through Registry and TunDns. Both return an empty list when nothing is found. The helpers in the
 * anonymous namespace turn parts of the JSON into comparable text, reading missing fields as
 * empty.
 */
#include "machinedifference.h"

#include "app/connection/tunnel/tundns.h"
#include "app/connection/tunnel/tunscripts.h"
#include "registry.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString routeText(const QJsonObject &route) {
    return QStringLiteral("%1/%2 via %3")
        .arg(route.value("destination").toString(), route.value("mask").toString(), route.value("gateway").toString());
}

// Keeps the order of the routes. Comparisons later use contains, so a duplicate route is never
// reported twice.
QStringList routeTexts(const QJsonObject &state) {
    QStringList texts;
    for (const QJsonValue &route : state.value("routes").toArray())
        texts << routeText(route.toObject());
    return texts;
}

// An array is joined with ", ", a missing value reads "nothing", and a string such as "dhcp" is
// kept as it is.
QString dnsText(const QJsonValue &dns) {
    if (dns.isArray())
        return dns.toVariant().toStringList().join(QStringLiteral(", "));
    return dns.isUndefined() ? QStringLiteral("nothing") : dns.toString();
}

// Adapters by name.
QHash<QString, QJsonObject> adapters(const QJsonObject &state) {
    // On a repeated name the later adapter replaces the earlier one; an adapter with no name is
    // stored under the empty string.
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &adapter : state.value("adapters").toArray())
        byName.insert(adapter.toObject().value("name").toString(), adapter.toObject());
    return byName;
}

QStringList ruleNames(const QJsonObject &state) {
    QStringList names;
    for (const QJsonValue &rule : state.value("firewall").toObject().value("rules").toArray())
        names << rule.toObject().value("name").toString();
    return names;
}

// Reads empty when the profile or its action is absent, so a profile present on only one side
// counts as changed.
QString outbound(const QJsonObject &state, const QString &profile) {
    return state.value("firewall").toObject().value("profiles").toObject().value(profile).toObject()
        .value("DefaultOutboundAction").toString();
}

// Objects and arrays become compact JSON, scalars become their variant text, and an undefined
// value becomes empty.
QString compact(const QJsonValue &value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// The union of both sides' profile names: before's names first, then the names that only after
// has.
QStringList profileNames(const QJsonObject &before, const QJsonObject &after) {
    QStringList names = before.value("firewall").toObject().value("profiles").toObject().keys();
    for (const QString &name : after.value("firewall").toObject().value("profiles").toObject().keys())
        if (!names.contains(name))
            names << name;
    return names;
}

// An absent entry reads as empty, so a check against "1" treats a missing record as not set.
QString recorded(const QJsonObject &state, const QString &name) {
    const auto entry = Registry::value(state, TunScripts::registryKey, name);
    return entry ? entry->value("value").toVariant().toString() : QString();
}

// The DNS a start puts an interface back to for the record's saved DNS, as TunRoutes does.
std::optional<QJsonValue> dnsPutBack(const DnsSettings &saved, const QString &interfaceName) {
    // Returns nullopt when the interface was left alone, which no real DNS value can equal.
    // Returns the saved servers as an array. When no entry for the interface lists servers, the
    // result is "dhcp".
    for (const InterfaceDns &entry : saved)
        if (entry.interfaceName == interfaceName) {
            if (entry.leftAlone)
                return std::nullopt;
            if (!entry.servers.isEmpty())
                return QJsonValue(QJsonArray::fromStringList(entry.servers));
        }
    return QJsonValue(QStringLiteral("dhcp"));
}

} // namespace

QStringList machineDifference(const QJsonObject &before, const QJsonObject &after) {
    QStringList phrases;
    // A route only in after is "left"; a route only in before is "gone".
    const QStringList routesBefore = routeTexts(before), routesAfter = routeTexts(after);
    for (const QString &route : routesAfter)
        if (!routesBefore.contains(route))
            phrases << QStringLiteral("route %1 left").arg(route);
    for (const QString &route : routesBefore)
        if (!routesAfter.contains(route))
            phrases << QStringLiteral("route %1 gone").arg(route);

    const auto adaptersBefore = adapters(before), adaptersAfter = adapters(after);
    // Per adapter, one phrase at most: a new adapter, or else a DNS change, or else any other
    // changed field, in which case both whole objects are printed compactly.
    for (auto it = adaptersAfter.begin(); it != adaptersAfter.end(); ++it) {
        const auto earlier = adaptersBefore.constFind(it.key());
        if (earlier == adaptersBefore.constEnd())
            phrases << QStringLiteral("adapter %1 left").arg(it.key());
        else if (earlier->value("dns") != it->value("dns"))
            phrases << QStringLiteral("%1's DNS is %2 instead of %3")
                           .arg(it.key(), dnsText(it->value("dns")), dnsText(earlier->value("dns")));
        else if (*earlier != *it)
            phrases << QStringLiteral("adapter %1 is %2 instead of %3").arg(it.key(), compact(*it), compact(*earlier));
    }
    for (auto it = adaptersBefore.begin(); it != adaptersBefore.end(); ++it)
        if (!adaptersAfter.contains(it.key()))
            phrases << QStringLiteral("adapter %1 gone").arg(it.key());

    const QStringList rulesBefore = ruleNames(before), rulesAfter = ruleNames(after);
    for (const QString &rule : rulesAfter)
        if (!rulesBefore.contains(rule))
            phrases << QStringLiteral("firewall rule %1 left").arg(rule);
    for (const QString &rule : rulesBefore)
        if (!rulesAfter.contains(rule))
            phrases << QStringLiteral("firewall rule %1 gone").arg(rule);
    for (const QString &profile : profileNames(before, after))
        if (outbound(before, profile) != outbound(after, profile))
            phrases << QStringLiteral("the %1 profile's outbound action is %2 instead of %3")
                           .arg(profile, outbound(after, profile), outbound(before, profile));

    // The registry is compared as one value, so any change prints both registries in full.
    const QJsonObject registryBefore = before.value("registry").toObject(), registryAfter = after.value("registry").toObject();
    if (registryBefore != registryAfter)
        phrases << QStringLiteral("the registry holds %1 instead of %2").arg(compact(registryAfter), compact(registryBefore));

    // The union of the top-level keys. A key present on one side only compares with an undefined
    // value, which prints as empty text.
    QStringList keys = after.keys();
    for (const QString &key : before.keys())
        if (!keys.contains(key))
            keys << key;
    for (const QString &key : keys) {
        if (key == QLatin1String("routes") || key == QLatin1String("adapters") || key == QLatin1String("firewall") ||
            key == QLatin1String("registry") || before.value(key) == after.value(key))
            continue;
        phrases << QStringLiteral("%1 is %2 instead of %3").arg(key, compact(after.value(key)), compact(before.value(key)));
    }
    return phrases;
}

QStringList unrecordedLeftovers(const QJsonObject &before, const QJsonObject &after, bool killSwitchRecorded) {
    QStringList phrases;
    // Routes count as recorded only when RoutesModified is exactly "1". ServerIP is split on
    // commas, with empty pieces dropped.
    const bool routesRecorded = recorded(after, QStringLiteral("RoutesModified")) == QLatin1String("1");
    const QStringList servers = recorded(after, QStringLiteral("ServerIP")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The tunnel is up when any adapter whose name starts with the client's tunnel prefix has up
    // set to true.
    bool tunnelUp = false;
    for (const QJsonObject &adapter : adapters(after))
        tunnelUp |= adapter.value("name").toString().startsWith(QLatin1String("HalvoVPN-Tun")) && adapter.value("up").toBool();

    const QStringList routesBefore = routeTexts(before);
    // Only routes that are new since before are judged; the rest are skipped.
    for (const QJsonValue &value : after.value("routes").toArray()) {
        const QJsonObject route = value.toObject();
        if (routesBefore.contains(routeText(route)))
            continue;
        const bool halfDefault = route.value("mask").toString() == QLatin1String("128.0.0.0");
        const bool hostRoute = route.value("mask").toString() == QLatin1String("255.255.255.255");
        // A tunnel still up with its routes is taken over by the next start.
        if (halfDefault && (routesRecorded || tunnelUp))
            continue;
        if (hostRoute && routesRecorded && servers.contains(route.value("destination").toString()))
            continue;
        phrases << QStringLiteral("route %1 is left and no record names it").arg(routeText(route));
    }

    const DnsSettings saved = TunDns::parse(recorded(after, QStringLiteral("OriginalDns")));
    const auto adaptersBefore = adapters(before);
    for (const QJsonObject &adapter : adapters(after)) {
        const QString name = adapter.value("name").toString();
        const auto earlier = adaptersBefore.constFind(name);
        // New adapters and adapters with unchanged DNS are skipped. A change is excused only when
        // routes are recorded and the put-back DNS equals before's. For example, before "dhcp"
        // with no saved entry for the interface gives "dhcp", so the change is excused.
        if (earlier == adaptersBefore.constEnd() || earlier->value("dns") == adapter.value("dns"))
            continue;
        if (routesRecorded && dnsPutBack(saved, name) == earlier->value("dns"))
            continue;
        phrases << QStringLiteral("%1's DNS %2 is left and no record puts back %3")
                       .arg(name, dnsText(adapter.value("dns")), dnsText(earlier->value("dns")));
    }

    const QStringList rulesBefore = ruleNames(before);
    for (const QString &rule : ruleNames(after))
        // Every start removes the client's prefixed rules.
        if (!rulesBefore.contains(rule) && !rule.startsWith(QLatin1String("HalvoVPN_")))
            phrases << QStringLiteral("firewall rule %1 is left and nothing removes it").arg(rule);
    // A changed outbound action is excused only by the kill switch's state file, whatever the
    // registry holds.
    for (const QString &profile : profileNames(before, after))
        if (outbound(before, profile) != outbound(after, profile) && !killSwitchRecorded)
            phrases << QStringLiteral("the %1 profile's outbound action %2 is left and no state file puts back %3")
                           .arg(profile, outbound(after, profile), outbound(before, profile));
    return phrases;
}
