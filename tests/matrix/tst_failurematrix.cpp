// Whatever command fails or is slow, the client puts the machine back. Each road of the
// connection engine runs once cleanly on the simulated machine, and what the tools were asked
// on it are its commands; then, for each command, the road runs again with that command unable
// to start, exiting with an error, answering exit code 0 and nothing, leaving out one item of
// its answer, answering in German, or held while the user does each next thing the screens
// allow at that moment (disconnect, connect, quit) and released; or with the Ethernet interface
// vanishing when the command is asked and coming back after the road. Every tool then works again,
// the user goes on (the next disconnect, the quit, a restart where something is left), and the
// machine must equal its first state: routes, each interface's DNS, firewall rules and
// profiles, the registry record, processes, temporary files; no backend session counts on;
// and whatever is left before the tools work again and after the quit is named by a record
// that the next start reads, so that a hard kill at either moment would leave nothing.
//
// One road a test: `--road <id>`; without it every road runs. The rows the engine does not
// yet pass are named in matrix-known.txt (`--known <file>`): they are expected to fail, and
// say so when they pass.
#include "roadsteps.h"

#include "app/connection/killswitchsetting.h"
#include "platform/qprocesscommandrunner.h"
#include "support/clientfolders.h"
#include "support/faultycommandrunner.h"
#include "support/recordingviews.h"

#include <QFile>
#include <cstdio>

using namespace RoadSteps;

namespace {

// A held command answers after the client's bounds: the ending's two steps, the connect's 30 s.
constexpr milliseconds kHeldFor{35000};
// A row on a machine busy with every other road takes a minute at most; one that runs this
// long is stuck. QtTest's watchdog times the whole road (CMakeLists.txt), this each row.
constexpr int kRowLimitMs = 5 * 60 * 1000;

enum class Phase { Connect, Disconnect, Drop, Crash, Quit, StartUp, KillSwitchOn, KillSwitchOff };
enum class Leftover { None, Record, SingBox };

struct Road {
    const char *id;
    const char *name;
    bool killSwitch;       // the user's setting
    Leftover leftover;     // what an earlier run left on the machine
    bool connected;        // the road starts from a connection made cleanly
    Phase phase;
    bool wifiOwnResolver;  // Wi-Fi has the user's own 1.1.1.1, else DHCP; Ethernet a static pair
};

const Road kRoads[] = {
    {"connect", "connect", false, Leftover::None, false, Phase::Connect, true},
    {"connect-killswitch", "connect behind the kill switch", true, Leftover::None, false, Phase::Connect, false},
    {"disconnect", "disconnect behind the kill switch", true, Leftover::None, true, Phase::Disconnect, true},
    // Sign-out takes the connection down with the same disconnect.
    {"sign-out", "sign-out while connected", false, Leftover::None, true, Phase::Disconnect, false},
    {"drop", "a drop found by the poll", false, Leftover::None, true, Phase::Drop, true},
    {"crash", "a crash of sing-box behind the kill switch", true, Leftover::None, true, Phase::Crash, false},
    {"quit", "quit while connected behind the kill switch", true, Leftover::None, true, Phase::Quit, true},
    {"startup-record", "start-up with a record left", false, Leftover::Record, false, Phase::StartUp, false},
    {"startup-singbox", "start-up with sing-box left running", false, Leftover::SingBox, false, Phase::StartUp, true},
    {"killswitch-on", "the kill switch turned on while connected", false, Leftover::None, true, Phase::KillSwitchOn, false},
    {"killswitch-off", "the kill switch turned off while connected", true, Leftover::None, true, Phase::KillSwitchOff, true},
};

enum class Failure { None, CannotStart, ExitsWithError, Held, AnswersNothing, LeavesOutItem, OtherLanguage, EthernetVanishes };
enum class Action { None, Disconnect, Connect, Quit };

QList<int> g_roads; // the roads this run walks
QStringList g_known; // the rows known to fail

QString failureText(Failure failure) {
    switch (failure) {
    case Failure::None: return QStringLiteral("runs as asked");
    case Failure::CannotStart: return QStringLiteral("cannot start");
    case Failure::ExitsWithError: return QStringLiteral("exits with an error");
    case Failure::Held: return QStringLiteral("is held");
    case Failure::AnswersNothing: return QStringLiteral("answers exit code 0 and nothing");
    case Failure::LeavesOutItem: return QStringLiteral("leaves out an item");
    case Failure::OtherLanguage: return QStringLiteral("answers in German");
    case Failure::EthernetVanishes: return QStringLiteral("is asked as Ethernet vanishes (back after the road)");
    }
    return {};
}

QString actionText(Action action) {
    switch (action) {
    case Action::None: return QStringLiteral("does nothing");
    case Action::Disconnect: return QStringLiteral("disconnects");
    case Action::Connect: return QStringLiteral("connects");
    case Action::Quit: return QStringLiteral("quits");
    }
    return {};
}

FaultyCommandRunner::Fault runnerFault(Failure failure) {
    switch (failure) {
    case Failure::ExitsWithError: return FaultyCommandRunner::Fault::ExitsWithError;
    case Failure::Held: return FaultyCommandRunner::Fault::Held;
    case Failure::AnswersNothing: return FaultyCommandRunner::Fault::AnswersNothing;
    case Failure::LeavesOutItem: return FaultyCommandRunner::Fault::LeavesOutItem;
    case Failure::OtherLanguage: return FaultyCommandRunner::Fault::OtherLanguage;
    default: return FaultyCommandRunner::Fault::CannotStart;
    }
}

QCoro::Task<> runPhase(Phase phase, ClientRun &run, SimulatedMachine &machine) {
    switch (phase) {
    case Phase::Connect:
        co_await run.vpn()->toggleConnection();
        break;
    case Phase::Disconnect:
        co_await run.vpn()->disconnect();
        break;
    case Phase::Drop:
        removeTunnelAdapter(machine);
        co_await untilDisconnected(run);
        break;
    case Phase::Crash:
        signalSingBox(machine, SIGUSR1);
        co_await untilDisconnected(run);
        break;
    case Phase::Quit:
        co_await run.quit();
        break;
    case Phase::StartUp:
        co_await run.start();
        co_await Clock::current().sleep(kSettle);
        break;
    case Phase::KillSwitchOn:
        co_await KillSwitchSetting::flip(run.vpn(), true);
        break;
    case Phase::KillSwitchOff:
        co_await KillSwitchSetting::flip(run.vpn(), false);
        break;
    }
}

QCoro::Task<> runAction(Action action, ClientRun &run) {
    if (action == Action::Quit)
        co_await run.quit();
    else if (QPointer vpn = run.vpn(); vpn && action == Action::Disconnect)
        co_await vpn->disconnect();
    else if (vpn && action == Action::Connect)
        co_await vpn->toggleConnection();
}

// What the screens offer while a command of the road is asked: nothing during the ending;
// the quit always; the slider's or the tray's disconnect unless disconnected; their connect
// when disconnected. Nothing but the quit before the connection's owner is there.
QList<Action> offeredActions(Phase phase, std::optional<VpnStatus> status) {
    if (phase == Phase::Quit)
        return {Action::None};
    QList<Action> actions{Action::Quit};
    if (status && *status != VpnStatus::Disconnected)
        actions << Action::Disconnect;
    if (status && *status == VpnStatus::Disconnected)
        actions << Action::Connect;
    return actions;
}

} // namespace

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Action)

class FailureMatrix : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> _world;
    std::unique_ptr<RecordingViews> _views;

    struct Outcome {
        QStringList problems;
        QList<std::pair<QString, std::optional<VpnStatus>>> commands; // the phase's, as first asked
        QStringList starts; // those of them that start a long-lived program
    };

    // The machine as the user has it, and what an earlier run left for the start-up roads.
    static QJsonObject prepareMachine(SimulatedMachine &machine, const Road &road) {
        const QJsonObject first = userMachine(
            machine, road.wifiOwnResolver ? QStringList{QStringLiteral("1.1.1.1")} : QStringList{}, mixedOutboundActions());
        if (road.leftover == Leftover::Record)
            leaveEarlierConnection(machine, QStringLiteral("198.51.100.7"));
        if (road.leftover == Leftover::SingBox)
            leaveSingBoxRunning(machine);
        return first;
    }

    Outcome walk(const Road &road, const QString &key, Failure failure, Action action) {
        ManualClock &clock = _world->clock;
        Outcome outcome;
        // Work that never lands, or a row that runs on and on, fails the row at once with what
        // was under way.
        const HangReport::Watch hangs(kRowLimitMs);
        SimulatedMachine machine;
        const QJsonObject first = prepareMachine(machine, road);
        InstalledFaults faults(Platform::folders().tempDir());
        FaultyCommandRunner &runner = faults.runner;
        bool sessionLeftByAQuit = false;

        std::unique_ptr<ClientRun> run = newRun(*_world, road.killSwitch);
        HangReport::namer() = [&] {
            QStringList going = runner.inFlight();
            if (QPointer<VpnController> vpn = run->vpn())
                going << QStringLiteral("the connection %1").arg(statusText(vpn->status()));
            if (QPointer<WindowsTunController> tunnel = run->tunnel())
                going << QStringLiteral("the tunnel %1").arg(int(tunnel->connectionStatus()));
            going << QStringLiteral("%1 held, %2 waits on the clock").arg(runner.heldCount()).arg(clock.pendingCount());
            return going;
        };
        if (road.phase != Phase::StartUp) {
            runToEnd(clock, run->start());
            runFor(clock, kSettle, kStep);
        }
        if (road.connected) {
            runToEnd(clock, run->vpn()->toggleConnection());
            runFor(clock, kSettle, kStep);
            if (run->vpn()->status() != VpnStatus::Connected) {
                outcome.problems << QStringLiteral("the road's own connection did not come up");
                goOn(clock, *run);
                return outcome;
            }
        }

        runner.clearRecord();
        runner.onFirstAsk = [&](const QString &asked) {
            const QPointer<VpnController> vpn = run->vpn();
            outcome.commands << std::pair(asked, vpn ? std::optional(vpn->status()) : std::nullopt);
            if (failure == Failure::EthernetVanishes && asked == key)
                machine.unplug();
        };
        if (failure != Failure::None && failure != Failure::EthernetVanishes)
            runner.inject(key, runnerFault(failure));
        const std::shared_ptr<bool> phaseDone = launch(runPhase(road.phase, *run, machine));
        std::shared_ptr<bool> actionDone;
        if (failure == Failure::Held) {
            runUntil(clock, [&] { return runner.heldCount() > 0 || *phaseDone; }, kStep);
            if (runner.heldCount() > 0 && action != Action::None)
                actionDone = launch(runAction(action, *run));
            runFor(clock, kHeldFor, kStep);
            // The commands of a client that ended went with it.
            if (run->ended())
                runner.endHeld();
            else
                runner.release();
        }
        if (!runUntil(clock, [&] { return *phaseDone && (!actionDone || *actionDone); }, kStep))
            outcome.problems << QStringLiteral("the road did not come to an end");
        runFor(clock, kSettle, kStep);
        runner.onFirstAsk = nullptr;
        for (const auto &[command, status] : outcome.commands)
            if (runner.isStart(command))
                outcome.starts << command;
        if (machine.unplugged()) {
            machine.plugBack();
            runFor(clock, kSettle, kStep);
        }
        // A hard kill now would leave the machine as it is: the records must name it.
        for (const QString &leftover : unrecordedLeftovers(first, comparableMachine(machine.state()), KillSwitchState::exists()))
            outcome.problems << QStringLiteral("before the tools work again, ") + leftover;
        runner.heal();

        goOn(clock, *run);
        sessionLeftByAQuit |= run->endedWithSession();
        const QJsonObject afterQuit = comparableMachine(machine.state());
        for (const QString &leftover : unrecordedLeftovers(first, afterQuit, KillSwitchState::exists()))
            outcome.problems << QStringLiteral("after the quit, ") + leftover;
        // The kill switch's state file is a record too: the next start reads it.
        if (afterQuit != first || KillSwitchState::exists()) {
            run = newRun(*_world, road.killSwitch);
            runToEnd(clock, run->start());
            runFor(clock, kSettle, kStep);
            goOn(clock, *run);
            sessionLeftByAQuit |= run->endedWithSession();
        }

        outcome.problems << leftBehind(first, machine, hangs);
        const int sessions = _world->backend.endConnections(QStringLiteral("member"));
        if (sessions > (sessionLeftByAQuit ? 1 : 0))
            outcome.problems << QStringLiteral("%1 backend session(s) still count").arg(sessions);
        _world->backend.reset();
        return outcome;
    }

private slots:
    void initTestCase() {
        _world = std::make_unique<BackendFixture>();
        QVERIFY(_world->backend.isRunning());
        _world->signIn(QStringLiteral("member"));
        QDir().mkpath(Platform::folders().executableDir());
        QDir().mkpath(Platform::folders().documentsDir());
        ClientFolders::placeStandinComponents(Platform::folders());
        _views = std::make_unique<RecordingViews>();
    }

    void cleanupTestCase() {
        settleInFlight();
        _views.reset();
        _world.reset();
    }

    void road_data() {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("command");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<Action>("action");
        for (int index : g_roads) {
            const Road &road = kRoads[index];
            QTest::addRow("%s: no fault", road.id) << index << QString() << Failure::None << Action::None;
            // The road's commands, from its clean run.
            const Outcome clean = walk(road, {}, Failure::None, Action::None);
            qInfo("%s: %d commands", road.id, int(clean.commands.size()));
            int number = 0;
            for (const auto &[command, status] : clean.commands) {
                ++number;
                const QByteArray name = command.left(60).toUtf8();
                for (Failure failure : {Failure::CannotStart, Failure::ExitsWithError, Failure::AnswersNothing,
                                        Failure::LeavesOutItem, Failure::OtherLanguage, Failure::EthernetVanishes}) {
                    // A start has no answer to change.
                    if (clean.starts.contains(command) && failure != Failure::CannotStart &&
                        failure != Failure::ExitsWithError && failure != Failure::EthernetVanishes)
                        continue;
                    QTest::addRow("%s %d %s: %s", road.id, number, qPrintable(failureText(failure)), name.constData())
                        << index << command << failure << Action::None;
                }
                for (Action action : offeredActions(road.phase, status))
                    QTest::addRow("%s %d held, user %s: %s", road.id, number, qPrintable(actionText(action)), name.constData())
                        << index << command << Failure::Held << action;
            }
        }
    }

    void road() {
        QFETCH(int, road);
        QFETCH(QString, command);
        QFETCH(Failure, failure);
        QFETCH(Action, action);
        const Outcome outcome = walk(kRoads[road], command, failure, action);
        QString sentence = QStringLiteral("%1: ").arg(QLatin1String(kRoads[road].name));
        if (failure != Failure::None)
            sentence += QStringLiteral("when `%1` %2").arg(command.left(160), failureText(failure));
        if (failure == Failure::Held)
            sentence += QStringLiteral(" and the user %1 meanwhile").arg(actionText(action));
        if (failure != Failure::None)
            sentence += QStringLiteral(", then every tool works again: ");
        if (g_known.contains(QString::fromUtf8(QTest::currentDataTag()).trimmed())) {
            if (outcome.problems.isEmpty())
                qWarning("this row passes now: take it off matrix-known.txt");
            else
                QEXPECT_FAIL("", "known to fail on this engine (matrix-known.txt)", Continue);
        }
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(sentence + outcome.problems.join(QStringLiteral("; "))));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const int road = int(arguments.indexOf(QStringLiteral("--road")));
    for (int index = 0; index < int(std::size(kRoads)); ++index)
        if (road < 0 || arguments.value(road + 1) == QLatin1String(kRoads[index].id))
            g_roads << index;
    if (road >= 0) {
        if (g_roads.isEmpty()) {
            std::fprintf(stderr, "unknown road: %s\n", qPrintable(arguments.value(road + 1)));
            return 2;
        }
        arguments.remove(road, 2);
    }
    if (const int known = int(arguments.indexOf(QStringLiteral("--known"))); known >= 0) {
        QFile file(arguments.value(known + 1));
        if (file.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
                    g_known << line.trimmed();
        arguments.remove(known, 2);
    }
    FailureMatrix matrix;
    return QTest::qExec(&matrix, arguments);
}

#include "tst_failurematrix.moc"
