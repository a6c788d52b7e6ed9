#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

// The simulated Windows machine: one JSON state file shared by every winsim run, the
// stand-in sing-box and the tests. Changes happen under a file lock, so commands that
// run at once never lose each other's updates.
//
// State layout (keys absent in an old file get their defaults):
//   admin: bool                       – "net session" succeeds
//   adapters: [{name, up, dns: "dhcp" | [servers]}]
//   routes: [{destination, mask, gateway}]
//   firewall: {rules: [{name, ...}], profiles: {Domain|Private|Public: {DefaultOutboundAction}}}
//   registry: {"<key path>": {"<value name>": {type, value}}}
//   log: [command lines run, in order]
class Machine {
public:
    static QString statePath();

    // Runs change on the current state and writes it back, all under the lock.
    static void update(const std::function<void(QJsonObject &state)> &change);
    static QJsonObject read();

    static QJsonObject defaultState();
};
