// Stand-in sing-box: `sing-box run -c FILE`, and `sing-box check -c FILE`, which only checks
// the configuration (exit code 0, or 1 with the FATAL line).
//
// A configuration sing-box would refuse ends the program at once with exit code 1 and a
// FATAL line on stderr. Otherwise the TUN adapter named in the configuration comes up in
// the simulated machine (address 172.19.0.1/30, owned by this process) and stays up until
// the program ends:
// - SIGTERM, SIGINT or SIGHUP: the adapter is taken down and the program exits with 0;
// - SIGUSR1: sing-box failing while it runs: a FATAL line, the adapter taken down, exit 1;
// - the parent process ending: the same as SIGTERM (on Windows the client's job object ends
//   sing-box with the client);
// - SIGKILL (what QProcess::kill sends): nothing can run here, but the simulated machine
//   drops the adapter of a process that ended all the same, as WinTun does (winsim).
// The running process is listed under "processes" in the state so that taskkill can find it.
#include "configcheck.h"
#include "machine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString kImage = QStringLiteral("sing-box.exe");
const QString kTunnelAddress = QStringLiteral("172.19.0.1/30");

void say(FILE *stream, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
}

int fatal(const QString &reason) {
    say(stderr, QStringLiteral("FATAL[0000] %1").arg(reason));
    return 1;
}

void bringUp(const QString &adapter, qint64 pid) {
    Machine::update([&](QJsonObject &state) {
        QJsonArray adapters = state.value("adapters").toArray();
        for (qsizetype i = adapters.size() - 1; i >= 0; --i)
            if (adapters.at(i).toObject().value("name").toString() == adapter)
                adapters.removeAt(i);
        adapters.append(QJsonObject{{"name", adapter}, {"up", true}, {"dns", "dhcp"},
                                    {"address", kTunnelAddress}, {"owner_pid", pid}});
        state.insert("adapters", adapters);
        QJsonArray processes = state.value("processes").toArray();
        processes.append(QJsonObject{{"image", kImage}, {"pid", pid}});
        state.insert("processes", processes);
    });
}

void takeDown(qint64 pid) {
    Machine::update([&](QJsonObject &state) {
        QJsonArray adapters = state.value("adapters").toArray();
        for (qsizetype i = adapters.size() - 1; i >= 0; --i)
            if (adapters.at(i).toObject().value("owner_pid").toInteger() == pid)
                adapters.removeAt(i);
        state.insert("adapters", adapters);
        QJsonArray processes = state.value("processes").toArray();
        for (qsizetype i = processes.size() - 1; i >= 0; --i)
            if (processes.at(i).toObject().value("pid").toInteger() == pid)
                processes.removeAt(i);
        state.insert("processes", processes);
    });
}

} // namespace

int main(int argc, char **argv) {
    // Signals are taken with sigwait below; block them before anything else runs.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGHUP);
    sigaddset(&endSignals, SIGUSR1);
    sigprocmask(SIG_BLOCK, &endSignals, nullptr);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) // the parent ended before the request took effect
        return 0;

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool checkOnly = !args.isEmpty() && args.at(0) == QLatin1String("check");
    if (args.size() != 3 || (!checkOnly && args.at(0) != QLatin1String("run")) || args.at(1) != QLatin1String("-c"))
        return fatal(QStringLiteral("usage: sing-box run|check -c FILE"));

    const QString path = args.at(2);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fatal(QStringLiteral("read config at %1: %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fatal(QStringLiteral("decode config at %1: %2").arg(path, parseError.errorString()));
    const QString problem = checkConfiguration(document.object());
    if (!problem.isEmpty())
        return fatal(QStringLiteral("decode config at %1: %2").arg(path, problem));
    if (checkOnly)
        return 0;

    const QString adapter = tunInterfaceName(document.object());
    const qint64 pid = app.applicationPid();
    bringUp(adapter, pid);
    say(stdout, QStringLiteral("INFO[0000] inbound/tun[tun-in]: started at %1").arg(adapter));
    say(stdout, QStringLiteral("INFO[0000] outbound/vmess[proxy-out]: ready"));
    say(stdout, QStringLiteral("INFO[0000] sing-box started (0.01s)"));

    int received = 0;
    sigwait(&endSignals, &received);
    takeDown(pid);
    if (received == SIGUSR1)
        return fatal(QStringLiteral("inbound/tun[tun-in]: the TUN device stopped"));
    say(stdout, QStringLiteral("INFO[0000] sing-box stopped"));
    return 0;
}
