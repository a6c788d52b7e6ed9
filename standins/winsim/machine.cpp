#include "machine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <QJsonArray>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// The state's lock, held while it lives. flock wakes a waiting command as soon as the holder
// lets go (QLockFile polls with a back-off of up to seconds, so commands run side by side
// took that long), and the kernel drops the lock of a process that dies holding it.
class StateLock {
public:
    StateLock() : _fd(::open(QFile::encodeName(Machine::statePath() + QStringLiteral(".lock")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (_fd < 0 || ::flock(_fd, LOCK_EX) != 0)
            qFatal("winsim: cannot lock %s", qPrintable(Machine::statePath()));
    }
    ~StateLock() { ::close(_fd); }
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;

private:
    int _fd;
};

// A stand-in process that still runs (a zombie has ended). Pid 0 stands for one the state
// knows nothing about, left by an earlier run: it is kept.
bool running(qint64 pid) {
    if (pid <= 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) != 'Z';
}

// What Windows does once a process has ended: it is no longer listed, and WinTun removes the
// adapter it owned.
void dropEndedOwners(QJsonObject &state) {
    QJsonArray processes, adapters;
    for (const QJsonValue &process : state.value("processes").toArray())
        if (running(process.toObject().value("pid").toInteger()))
            processes.append(process);
    for (const QJsonValue &adapter : state.value("adapters").toArray())
        if (running(adapter.toObject().value("owner_pid").toInteger()))
            adapters.append(adapter);
    if (state.contains("processes"))
        state.insert("processes", processes);
    state.insert("adapters", adapters);
}

QJsonObject load() {
    QFile file(Machine::statePath());
    QJsonObject state = Machine::defaultState();
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            state.insert(it.key(), it.value());
    }
    dropEndedOwners(state);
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
    const StateLock lock;
    QJsonObject state = load();
    change(state);
    save(state);
}

QJsonObject Machine::read() {
    const StateLock lock;
    return load();
}
