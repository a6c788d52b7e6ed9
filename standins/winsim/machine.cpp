#include "machine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>

namespace {
QJsonObject load() {
    QFile file(Machine::statePath());
    QJsonObject state = Machine::defaultState();
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            state.insert(it.key(), it.value());
    }
    return state;
}

void save(const QJsonObject &state) {
    QSaveFile file(Machine::statePath());
    if (!file.open(QIODevice::WriteOnly))
        qFatal("winsim: cannot write %s", qPrintable(Machine::statePath()));
    file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
    file.commit();
}
} // namespace

QString Machine::statePath() {
    const QString configured = qEnvironmentVariable("WINSIM_STATE");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../machine.json");
}

QJsonObject Machine::defaultState() {
    return QJsonObject{
        {"admin", true},
        {"adapters", QJsonArray{QJsonObject{{"name", "Wi-Fi"}, {"up", true}, {"dns", "dhcp"}},
                                QJsonObject{{"name", "Ethernet"}, {"up", true}, {"dns", "dhcp"}}}},
        {"routes", QJsonArray{QJsonObject{{"destination", "0.0.0.0"}, {"mask", "0.0.0.0"},
                                          {"gateway", "192.168.1.1"}}}},
        {"firewall", QJsonObject{{"rules", QJsonArray{}},
                                 {"profiles", QJsonObject{{"Domain", QJsonObject{{"DefaultOutboundAction", "NotConfigured"}}},
                                                          {"Private", QJsonObject{{"DefaultOutboundAction", "NotConfigured"}}},
                                                          {"Public", QJsonObject{{"DefaultOutboundAction", "NotConfigured"}}}}}}},
        {"registry", QJsonObject{}},
        {"log", QJsonArray{}},
    };
}

void Machine::update(const std::function<void(QJsonObject &state)> &change) {
    QLockFile lock(statePath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.lock())
        qFatal("winsim: cannot lock %s", qPrintable(statePath()));
    QJsonObject state = load();
    change(state);
    save(state);
}

QJsonObject Machine::read() {
    QLockFile lock(statePath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.lock();
    return load();
}
