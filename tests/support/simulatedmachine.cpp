#include "simulatedmachine.h"

#include "machine.h"
#include "registry.h"

#include <QFile>
#include <QJsonDocument>
#include <csignal>

namespace {
// A null previous value means the variable was unset, so it is removed rather than set to an empty
// value.
void restore(const char *name, const QByteArray &previous) {
    if (previous.isNull())
        qunsetenv(name);
    else
        qputenv(name, previous);
}
} // namespace

// Fakes what a running sing-box leaves behind. It appends one up adapter, replaces any process
// list with a single sing-box.exe entry, and adds the two half-default routes through 172.19.0.1.
void leaveSingBoxRunning(SimulatedMachine &machine) {
    machine.update([](QJsonObject &state) {
        QJsonArray adapters = state.value("adapters").toArray();
        adapters.append(QJsonObject{{"name", "HalvoVPN-Tun-1700000000000"}, {"up", true}, {"owner_pid", 0}});
        state.insert("adapters", adapters);
        state.insert("processes", QJsonArray{QJsonObject{{"image", "sing-box.exe"}, {"pid", 0}}});
    });
    machine.addRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
    machine.addRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
}

SimulatedMachine::SimulatedMachine(const QJsonObject &overrides)
    : _previousState(qgetenv("WINSIM_STATE")), _previousTools(qgetenv("HALVOVPN_TOOLS_DIR")) {
    // Forces the saved value to null exactly when the variable was unset, so restore can tell
    // unset apart from set.
    if (!qEnvironmentVariableIsSet("WINSIM_STATE"))
        _previousState = QByteArray();
    if (!qEnvironmentVariableIsSet("HALVOVPN_TOOLS_DIR"))
        _previousTools = QByteArray();
    qputenv("WINSIM_STATE", statePath().toLocal8Bit());
    qputenv("HALVOVPN_TOOLS_DIR", toolsDir().toLocal8Bit());
    QJsonObject initial = Machine::defaultState();
    // Overrides replace top-level keys whole; a nested object given here is not merged with the
    // default.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        initial.insert(it.key(), it.value());
    update([&](QJsonObject &state) { state = initial; });
}

SimulatedMachine::~SimulatedMachine() {
    restore("WINSIM_STATE", _previousState);
    restore("HALVOVPN_TOOLS_DIR", _previousTools);
}

QString SimulatedMachine::statePath() const { return _dir.filePath(QStringLiteral("machine.json")); }

QString SimulatedMachine::toolsDir() { return QStringLiteral(HALVO_STANDINS_DIR "/wintools"); }

QJsonObject SimulatedMachine::state() const { return Machine::read(); }

void SimulatedMachine::update(const std::function<void(QJsonObject &state)> &change) { Machine::update(change); }

// Appends without checking, so adding the same route twice leaves two entries.
void SimulatedMachine::addRoute(const QString &destination, const QString &mask, const QString &gateway) {
    update([&](QJsonObject &state) {
        QJsonArray routes = state.value("routes").toArray();
        routes.append(QJsonObject{{"destination", destination}, {"mask", mask}, {"gateway", gateway}});
        state.insert("routes", routes);
    });
}

// Matches adapter names case-sensitively, unlike dns(), and changes every adapter of that name; an
// unknown name changes nothing. An empty list is stored as the string "dhcp", not as an empty
// array.
void SimulatedMachine::setDns(const QString &adapter, const QStringList &servers) {
    update([&](QJsonObject &state) {
        QJsonArray adapters = state.value("adapters").toArray();
        for (auto it = adapters.begin(); it != adapters.end(); ++it) {
            QJsonObject entry = it->toObject();
            if (entry.value("name").toString() == adapter) {
                entry.insert("dns", servers.isEmpty() ? QJsonValue("dhcp") : QJsonValue(QJsonArray::fromStringList(servers)));
                *it = entry;
            }
        }
        state.insert("adapters", adapters);
    });
}

void SimulatedMachine::setUsersDns(const QStringList &wifi) {
    // Ethernet always gets this fixed pair, and only Wi-Fi takes the caller's list, an empty one
    // meaning "dhcp".
    setDns(QStringLiteral("Ethernet"), {QStringLiteral("192.168.1.53"), QStringLiteral("9.9.9.9")});
    setDns(QStringLiteral("Wi-Fi"), wifi);
}

void SimulatedMachine::addFirewallRule(const QString &name) {
    update([&](QJsonObject &state) {
        QJsonObject firewall = state.value("firewall").toObject();
        QJsonArray rules = firewall.value("rules").toArray();
        rules.append(QJsonObject{{"name", name}, {"dir", "out"}, {"action", "block"}});
        firewall.insert("rules", rules);
        state.insert("firewall", firewall);
    });
}

// Replaces the whole profiles object, so a profile left out of actions is dropped. Each key maps
// to an object holding its DefaultOutboundAction, which outboundActions reads back.
void SimulatedMachine::setOutboundActions(const QJsonObject &actions) {
    QJsonObject profiles;
    for (auto it = actions.begin(); it != actions.end(); ++it)
        profiles.insert(it.key(), QJsonObject{{"DefaultOutboundAction", it.value()}});
    update([&](QJsonObject &state) {
        QJsonObject firewall = state.value("firewall").toObject();
        firewall.insert("profiles", profiles);
        state.insert("firewall", firewall);
    });
}

void SimulatedMachine::setRegistryValue(const QString &key, const QString &name, const QString &type,
                                        const QJsonValue &value) {
    update([&](QJsonObject &state) { Registry::setValue(state, key, name, type, value); });
}

void SimulatedMachine::setAdmin(bool admin) {
    update([&](QJsonObject &state) { state.insert("admin", admin); });
}

void SimulatedMachine::failRouteAdd(const QString &destination, const QString &mask) {
    update([&](QJsonObject &state) {
        QJsonArray failing = state.value("failing_routes").toArray();
        failing.append(destination + QLatin1Char('/') + mask);
        state.insert("failing_routes", failing);
    });
}

// The file is named after qHash of the line in hex, in the state's directory, so hold and release
// agree on it for the same line.
QString SimulatedMachine::releasePath(const QString &line) const {
    return _dir.filePath(QStringLiteral("release-") + QString::number(qHash(line), 16));
}

void SimulatedMachine::hold(const QString &line) {
    update([&](QJsonObject &state) {
        QJsonArray holds = state.value("holds").toArray();
        holds.append(QJsonObject{{"line", line}, {"release", releasePath(line)}});
        state.insert("holds", holds);
    });
}

// Only creates the empty file and leaves the state alone.
void SimulatedMachine::release(const QString &line) {
    QFile file(releasePath(line));
    file.open(QIODevice::WriteOnly);
}

// Removes every adapter of that name and remembers each with its original index. For example, from
// [A, B, C], unplugging B saves (1, B) and leaves [A, C].
void SimulatedMachine::unplug(const QString &adapter) {
    update([&](QJsonObject &state) {
        QJsonArray adapters;
        const QJsonArray all = state.value("adapters").toArray();
        for (qsizetype index = 0; index < all.size(); ++index)
            if (all[index].toObject().value("name").toString() == adapter)
                _unplugged.append({index, all[index].toObject()});
            else
                adapters.append(all[index]);
        state.insert("adapters", adapters);
    });
}

void SimulatedMachine::plugBack() {
    update([&](QJsonObject &state) {
        QJsonArray adapters = state.value("adapters").toArray();
        // Reinserts in the order they were saved, each at its old index clamped to the current
        // size, and empties the saved list. From [A, C], (1, B) gives back [A, B, C]; if only [A]
        // is left, B is appended.
        for (const auto &[index, adapter] : std::exchange(_unplugged, {}))
            adapters.insert(std::min(index, adapters.size()), adapter);
        state.insert("adapters", adapters);
    });
}

QStringList SimulatedMachine::heldLines() const {
    QStringList lines;
    for (const QJsonValue &line : state().value("held").toArray())
        lines << line.toString();
    return lines;
}

QJsonArray SimulatedMachine::routes() const { return state().value("routes").toArray(); }

// Ignores the gateway: any route with this destination and mask counts.
bool SimulatedMachine::hasRoute(const QString &destination, const QString &mask) const {
    for (const QJsonValue &route : routes())
        if (route.toObject().value("destination").toString() == destination &&
            route.toObject().value("mask").toString() == mask)
            return true;
    return false;
}

// Case-insensitive. It answers Undefined when no adapter has the name, otherwise the stored dns
// value: an array, "dhcp", or undefined when none is set.
QJsonValue SimulatedMachine::dns(const QString &adapter) const {
    for (const QJsonValue &entry : state().value("adapters").toArray())
        if (entry.toObject().value("name").toString().compare(adapter, Qt::CaseInsensitive) == 0)
            return entry.toObject().value("dns");
    return QJsonValue::Undefined;
}

QStringList SimulatedMachine::firewallRuleNames() const {
    QStringList names;
    for (const QJsonValue &rule : state().value("firewall").toObject().value("rules").toArray())
        names << rule.toObject().value("name").toString();
    return names;
}

int SimulatedMachine::firewallRulesStartingWith(const QString &prefix) const {
    int count = 0;
    for (const QString &name : firewallRuleNames())
        count += name.startsWith(prefix) ? 1 : 0;
    return count;
}

QList<QJsonObject> SimulatedMachine::adaptersStartingWith(const QString &prefix) const {
    QList<QJsonObject> adapters;
    for (const QJsonValue &adapter : state().value("adapters").toArray())
        if (adapter.toObject().value("name").toString().startsWith(prefix))
            adapters << adapter.toObject();
    return adapters;
}

QJsonObject SimulatedMachine::outboundActions() const {
    QJsonObject actions;
    const QJsonObject profiles = state().value("firewall").toObject().value("profiles").toObject();
    for (auto it = profiles.begin(); it != profiles.end(); ++it)
        actions.insert(it.key(), it.value().toObject().value("DefaultOutboundAction"));
    return actions;
}

std::optional<QJsonObject> SimulatedMachine::registryValue(const QString &key, const QString &name) const {
    return Registry::value(state(), key, name);
}

// Each log entry becomes its tool followed by its script when it has one, otherwise by its
// arguments, joined with spaces.
QStringList SimulatedMachine::commandLines() const {
    QStringList lines;
    for (const QJsonValue &entry : state().value("log").toArray()) {
        QStringList parts{entry.toObject().value("tool").toString()};
        if (entry.toObject().contains("script"))
            parts << entry.toObject().value("script").toString();
        else
            for (const QJsonValue &arg : entry.toObject().value("args").toArray())
                parts << arg.toString();
        lines << parts.join(QLatin1Char(' '));
    }
    return lines;
}

void SimulatedMachine::endHeldCommands() {
    // The pids are read before the state is cleared, so every held process is killed before its
    // record is gone.
    for (const QJsonValue &pid : state().value("held_pids").toArray())
        ::kill(pid_t(pid.toInteger()), SIGKILL);
    // Removes the holds as well, so later commands are no longer held.
    update([](QJsonObject &state) {
        state.remove("held_pids");
        state.remove("held");
        state.remove("holds");
    });
}
