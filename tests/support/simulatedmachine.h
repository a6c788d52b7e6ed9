#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

// A user's own outbound policy with a different action in each profile, so that a restore
// that is not exact shows.
inline QJsonObject mixedOutboundActions() {
    return QJsonObject{{"Domain", "Block"}, {"Private", "Allow"}, {"Public", "NotConfigured"}};
}

class SimulatedMachine;
// What an earlier run left up: a sing-box (of unknown process id) with its adapter, and the
// half-default routes into it.
void leaveSingBoxRunning(SimulatedMachine &machine);

// A simulated Windows machine for one test: a winsim state file in a temporary folder, with
// WINSIM_STATE and HALVOVPN_TOOLS_DIR set for this process (and so for the child processes
// the client starts) while the object lives. Reads and changes go through winsim's own
// state code under its lock, so they see exactly what the tools saw.
class SimulatedMachine {
public:
    // winsim's default machine with the given top-level keys replaced.
    explicit SimulatedMachine(const QJsonObject &overrides = {});
    ~SimulatedMachine();
    SimulatedMachine(const SimulatedMachine &) = delete;
    SimulatedMachine &operator=(const SimulatedMachine &) = delete;

    QString statePath() const;
    static QString toolsDir();

    QJsonObject state() const;
    void update(const std::function<void(QJsonObject &state)> &change);

    // Set-up
    void addRoute(const QString &destination, const QString &mask, const QString &gateway);
    void setDns(const QString &adapter, const QStringList &servers); // empty: automatic (DHCP)
    // DNS a user set by hand: a static pair on Ethernet, and on Wi-Fi the servers given
    // (none: DHCP).
    void setUsersDns(const QStringList &wifi = {});
    void addFirewallRule(const QString &name);
    // Each profile's DefaultOutboundAction, by profile name ("Domain": "Block", ...).
    void setOutboundActions(const QJsonObject &actions);
    void setRegistryValue(const QString &key, const QString &name, const QString &type, const QJsonValue &value);
    void setAdmin(bool admin);
    // Failure switches of winsim (machine.h): "route add" of destination/mask fails; a command
    // line starting with line ("powershell <script>" for a script) waits until release() of
    // the same line.
    void failRouteAdd(const QString &destination, const QString &mask);
    void hold(const QString &line);
    void release(const QString &line);
    // An interface vanishes (a cable pulled, a dock undocked) and later comes back: Windows
    // keeps its settings while it is gone, so the same adapter comes back as it left.
    void unplug(const QString &adapter = QStringLiteral("Ethernet"));
    void plugBack();
    bool unplugged() const { return !_unplugged.isEmpty(); }

    // Queries
    QJsonArray routes() const;
    bool hasRoute(const QString &destination, const QString &mask) const;
    QJsonValue dns(const QString &adapter) const; // "dhcp" or the list of servers
    QStringList firewallRuleNames() const;
    int firewallRulesStartingWith(const QString &prefix) const;
    QJsonObject outboundActions() const; // as setOutboundActions takes them
    QList<QJsonObject> adaptersStartingWith(const QString &prefix) const;
    std::optional<QJsonObject> registryValue(const QString &key, const QString &name) const;
    // Every command line the tools answered, as "tool arg1 arg2 ..." ("powershell <script>").
    QStringList commandLines() const;
    // Ends the commands waiting on a hold, as if they had never started, and drops the holds.
    void endHeldCommands();
    // The command lines waiting on a hold now or earlier, in the order they were held.
    QStringList heldLines() const;

private:
    QString releasePath(const QString &line) const;

    QTemporaryDir _dir;
    QList<std::pair<qsizetype, QJsonObject>> _unplugged; // each with its place among the adapters
    QByteArray _previousState;
    QByteArray _previousTools;
};
