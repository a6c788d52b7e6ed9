#include "stormrun.h"

#include "roadsteps.h"
#include "stormclock.h"

#include "app/connection/killswitchsetting.h"
#include "app/connection/tunnel/tunneljournal.h"
#include "app/core/servicelocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

using namespace RoadSteps;
using Fault = FaultyCommandRunner::Fault;

namespace Storm {

namespace {

// A seed runs for seconds; one that runs this long is stuck.
constexpr int kSeedLimitMs = 5 * 60 * 1000;
// The poll's period: "Connected" with no tunnel may last until the next poll, and no longer.
constexpr qint64 kPollMs = 30000;
constexpr qint64 kPollSlackMs = 5000;
// The event loop (the client's UI thread) standing still this long is a block: a hang guard,
// generous enough for a busy machine.
constexpr qint64 kBlockMs = 60000;
// How many requests a backend event refuses or fails.
constexpr int kRefusals = 2;

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'g', 3) + QStringLiteral(" s"); }

class StormRun {
public:
    StormRun(BackendFixture &world, const Scenario &scenario)
        : _world(world), _scenario(scenario), _tools(Platform::commands()), _temp(Platform::folders().tempDir()) {}

    Outcome go();

private:
    // One run of the client, from its start to its end (a quit, a hard kill).
    struct Life {
        std::unique_ptr<ClientRun> run;
        FaultyCommandRunner *runner = nullptr; // left to the parked commands of the run
        std::shared_ptr<bool> started;
    };

    void beginLife();
    // The process of the client ends: nothing of it runs again. hard: killed, its objects
    // left as they are (their code would be the client's); else after its quit.
    void endLife(bool hard);
    void happen(const Step &step);
    void drive(milliseconds duration);
    // Waits (in real time) until each program started for the client has come up (its
    // adapter seen) or has ended and the client has been told, so that virtual time never
    // runs while a program's own pace decides what the client sees next: a seed replays
    // the same on any machine.
    void settlePrograms();
    void check();
    std::optional<Fault> drawn(const QString &key, bool start);
    // A part of the sentence; printed at once too, so that a run that crashes still tells
    // what happened up to the crash.
    void say(const QString &part);

    BackendFixture &_world;
    const Scenario &_scenario;
    CommandRunner &_tools;
    const QString _temp;
    StormClock _clock;
    std::unique_ptr<SimulatedMachine> _machine;
    Life _life;
    bool _killSwitch = false;
    bool _faultsStopped = false;
    QHash<QString, int> _calls; // by key, over every run of the client
    Outcome _outcome;
    int _kills = 0;
    int _sessionsLeft = 0;
    int _sessionEndsRefused = 0; // heartbeats and disconnects the backend was set to refuse or fail
    // Code of a client after its end: commands asked, status changes seen.
    std::vector<FaultyCommandRunner *> _deadRunners;
    std::shared_ptr<int> _deadStatusChanges = std::make_shared<int>(0);
    std::optional<qint64> _connectedWithoutTunnelSince;
    bool _connectedWithoutTunnelNoted = false;
    QSet<qint64> _cameUp; // programs whose adapter was seen
};

void StormRun::say(const QString &part) {
    _outcome.sentence << part;
    std::printf("%s%s\n", kStepMark, qPrintable(part));
    std::fflush(stdout);
}

std::optional<Fault> StormRun::drawn(const QString &asked, bool start) {
    if (_faultsStopped)
        return std::nullopt;
    // The client's folders are temporary ones of a new name each run.
    static const QRegularExpression temporary(QRegularExpression::escape(QDir::tempPath()) + QStringLiteral("/[^/\\s\"]+"));
    const QString key = QString(asked).replace(temporary, QStringLiteral("<tmp>"));
    const int earlier = _calls[key]++;
    if (_scenario.allowedFaults && !_scenario.allowedFaults->contains({key, earlier}))
        return std::nullopt;
    const std::optional<Fault> fault = faultOf(_scenario.seed, key, earlier, start);
    if (fault) {
        _outcome.faults.push_back({{key, earlier}, *fault});
        std::printf("%s%s\n", kFaultMark,
                    QJsonDocument(QJsonArray{key, earlier, int(*fault)}).toJson(QJsonDocument::Compact).constData());
        say(QStringLiteral("`%1` %2").arg(key.left(120), faultText(*fault)));
    }
    return fault;
}

void StormRun::beginLife() {
    _life.runner = new FaultyCommandRunner(_tools, _temp);
    FaultyCommandRunner *runner = _life.runner;
    runner->drawFault = [this, runner](const QString &key, int) { return drawn(key, runner->isStart(key)); };
    Platform::setCommands(runner);
    _life.run = newRun(_world, _killSwitch);
    _life.started = launch(_life.run->start());
}

void StormRun::endLife(bool hard) {
    ClientRun &run = *_life.run;
    if (QPointer<VpnController> vpn = run.vpn())
        _killSwitch = vpn->isKillSwitchEnabled();
    if (hard) {
        // The kill lands once no request and no store job is under way (their answers would
        // reach the dead run's code) and what was posted has been delivered.
        QElapsedTimer waited;
        waited.start();
        do {
            while ((HttpClient::requestsInFlight() > 0 || StoreThread::jobsInFlight() > 0) && waited.elapsed() < kHangLimitMs)
                QTest::qWait(1);
            QCoreApplication::sendPostedEvents();
        } while ((HttpClient::requestsInFlight() > 0 || StoreThread::jobsInFlight() > 0) && waited.elapsed() < kHangLimitMs);
        ++_kills;
        if (QPointer<VpnController> vpn = run.vpn())
            QObject::connect(vpn, &VpnController::statusChanged, [count = _deadStatusChanges] { ++*count; });
    } else {
        _sessionsLeft += run.endedWithSession() ? 1 : 0;
    }
    _life.runner->sever();
    _deadRunners.push_back(_life.runner);
    // The next process has a turnstile of its own: what this one left waiting on a command
    // that never answers holds no turn of the next.
    TunnelJournal::resetForTests();
    _clock.forget();
    Platform::setCommands(nullptr);
    if (hard) {
        // Its registrations go without their close hooks; the world's own stay.
        ServiceLocator::instance().resetKeeping([](const Registrable *object) {
            return dynamic_cast<const StorageService *>(object) != nullptr;
        });
        (void)_life.run.release();
    } else {
        _life.run.reset();
    }
}

void StormRun::check() {
    const QPointer<VpnController> vpn = _life.run ? _life.run->vpn() : nullptr;
    if (vpn && !_life.run->ended() && vpn->status() == VpnStatus::Connected && !tunnelUp(_machine->state())) {
        if (!_connectedWithoutTunnelSince)
            _connectedWithoutTunnelSince = _clock.elapsedMs();
        else if (_clock.elapsedMs() - *_connectedWithoutTunnelSince > kPollMs + kPollSlackMs && !_connectedWithoutTunnelNoted) {
            _connectedWithoutTunnelNoted = true;
            _outcome.problems << QStringLiteral("\"Connected\" shown with no tunnel for more than %1").arg(seconds(kPollMs + kPollSlackMs));
        }
    } else {
        _connectedWithoutTunnelSince.reset();
    }
}

void StormRun::settlePrograms() {
    QElapsedTimer waited;
    waited.start();
    const auto settled = [this] {
        for (RunningProcess *program : _life.runner->startedPrograms()) {
            if (!program->isRunning() || _cameUp.contains(program->processId()))
                continue;
            for (const QJsonValue &adapter : _machine->state().value("adapters").toArray())
                if (adapter.toObject().value("owner_pid").toInteger() == program->processId())
                    _cameUp.insert(program->processId());
            if (!_cameUp.contains(program->processId()))
                return false;
        }
        return true;
    };
    while (!settled() && waited.elapsed() < kHangLimitMs)
        QTest::qWait(1);
}

void StormRun::drive(milliseconds duration) {
    runClockUntil(_clock, [this] { settlePrograms(); check(); return false; }, duration, kStep);
}

void StormRun::happen(const Step &step) {
    if (_machine->unplugged())
        _machine->plugBack();
    const QPointer<VpnController> vpn = _life.run->ended() ? nullptr : _life.run->vpn();
    const bool offered = [&] {
        switch (step.event) {
        case Event::Connect: return vpn && vpn->status() == VpnStatus::Disconnected;
        case Event::Disconnect:
        case Event::SignOut: return vpn && vpn->status() != VpnStatus::Disconnected;
        case Event::KillSwitchOn:
        case Event::KillSwitchOff: return bool(vpn);
        default: return true;
        }
    }();
    say(eventText(step.event) + (offered ? QString() : QStringLiteral(" (not offered: nothing happens)")) +
        QStringLiteral(", then %1 pass").arg(seconds(step.afterMs)));
    if (!offered)
        return;
    const QString path = QLatin1String(kBackendPaths[step.backendPath]);
    switch (step.event) {
    case Event::Connect: launch(vpn->toggleConnection()); break;
    // Sign-out takes the connection down with the same disconnect.
    case Event::Disconnect:
    case Event::SignOut: launch(vpn->disconnect()); break;
    case Event::KillSwitchOn: launch(KillSwitchSetting::flip(vpn, true)); break;
    case Event::KillSwitchOff: launch(KillSwitchSetting::flip(vpn, false)); break;
    case Event::Restart:
        runToEnd(_clock, _life.run->quit());
        endLife(false);
        beginLife();
        break;
    case Event::HardKill:
        endLife(true);
        beginLife();
        break;
    case Event::SingBoxDies: {
        signalSingBox(*_machine, SIGUSR1);
        // Until the client has been told of each end.
        QElapsedTimer waited;
        waited.start();
        const auto anyRunning = [this] {
            for (RunningProcess *program : _life.runner->startedPrograms())
                if (program->isRunning())
                    return true;
            return false;
        };
        while (anyRunning() && waited.elapsed() < kHangLimitMs)
            QTest::qWait(1);
        break;
    }
    case Event::TunnelAdapterGone: removeTunnelAdapter(*_machine); break;
    case Event::EthernetVanishes: _machine->unplug(); break;
    case Event::BackendRefuses:
    case Event::BackendFails:
        _world.backend.failNext(path, step.event == Event::BackendRefuses ? 403 : 500, kRefusals);
        if (path.endsWith(QLatin1String("/disconnect")) || path.endsWith(QLatin1String("/heartbeat")))
            _sessionEndsRefused += kRefusals;
        break;
    case Event::BackendSlow: _world.backend.delayNext(path, 300, 2); break;
    }
}

Outcome StormRun::go() {
    const HangReport::Watch hangs(kSeedLimitMs);
    Clock::setCurrent(&_clock);
    _machine = std::make_unique<SimulatedMachine>();
    const Start &start = _scenario.start;
    const QJsonObject first = userMachine(
        *_machine, start.wifiOwnResolver ? QStringList{QStringLiteral("1.1.1.1")} : QStringList{},
        start.domainBlocks ? mixedOutboundActions()
                           : QJsonObject{{"Domain", "NotConfigured"}, {"Private", "NotConfigured"}, {"Public", "NotConfigured"}},
        start.ethernetDhcp);
    if (start.leftover == Leftover::Record)
        leaveEarlierConnection(*_machine, QStringLiteral("198.51.100.7"));
    if (start.leftover == Leftover::SingBox)
        leaveSingBoxRunning(*_machine);
    _killSwitch = start.killSwitch;
    say(startText(start));

    // Real time between turns of the event loop.
    QTimer beat;
    QElapsedTimer sinceBeat;
    qint64 longestStill = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestStill = std::max(longestStill, sinceBeat.restart());
    });
    sinceBeat.start();
    beat.start(50);
    HangReport::namer() = [this] {
        QStringList going = _life.runner ? _life.runner->inFlight() : QStringList();
        if (_life.run && _life.run->vpn())
            going << QStringLiteral("the connection %1").arg(statusText(_life.run->vpn()->status()));
        going << QStringLiteral("%1 waits on the clock").arg(_clock.pendingCount());
        return going;
    };
    beginLife();
    drive(kSettle);
    for (const Step &step : _scenario.steps) {
        happen(step);
        drive(milliseconds(step.afterMs));
        _life.runner->release();
    }

    // Every fault stops; the user quits, starts the client once more and quits.
    _faultsStopped = true;
    if (_machine->unplugged())
        _machine->plugBack();
    _life.runner->heal();
    _world.backend.reset();
    drive(kSettle);
    goOn(_clock, *_life.run);
    endLife(false);
    beginLife();
    runUntil(_clock, [this] { return *_life.started; }, kStep);
    drive(kSettle);
    goOn(_clock, *_life.run);
    endLife(false);
    HangReport::namer() = nullptr;
    beat.stop();
    if (longestStill >= kBlockMs)
        _outcome.problems << QStringLiteral("the event loop stood still for %1").arg(seconds(longestStill));

    _outcome.problems << leftBehind(first, *_machine, hangs);
    const int sessions = _world.backend.endConnections(QStringLiteral("member"));
    // A client killed hard leaves its session to the backend, which ends it once its
    // heartbeats stop; so does one whose quit could not end it, and one whose disconnect the
    // backend refused (the client clears the session then).
    if (sessions > _kills + _sessionsLeft + _sessionEndsRefused)
        _outcome.problems << QStringLiteral("%1 backend session(s) still count").arg(sessions);
    int deadCalls = 0;
    for (FaultyCommandRunner *runner : _deadRunners)
        deadCalls += runner->callsAfterSever();
    if (deadCalls > 0 || *_deadStatusChanges > 0)
        _outcome.problems << QStringLiteral("a client ran on after its end: %1 command(s), %2 status change(s)")
                                 .arg(deadCalls).arg(*_deadStatusChanges);
    _world.backend.reset();
    _machine.reset();
    Clock::setCurrent(&_world.clock);
    return _outcome;
}

} // namespace

QJsonObject Outcome::toJson() const {
    QJsonArray faultList;
    for (const auto &[call, fault] : faults)
        faultList.append(QJsonArray{call.first, call.second, int(fault)});
    return QJsonObject{{"sentence", QJsonArray::fromStringList(sentence)},
                       {"faults", faultList},
                       {"problems", QJsonArray::fromStringList(problems)}};
}

Outcome Outcome::fromJson(const QJsonObject &json) {
    Outcome outcome;
    outcome.sentence = json.value("sentence").toVariant().toStringList();
    outcome.problems = json.value("problems").toVariant().toStringList();
    for (const QJsonValue &fault : json.value("faults").toArray())
        outcome.faults.push_back({{fault[0].toString(), fault[1].toInt()}, Fault(fault[2].toInt())});
    return outcome;
}

Outcome run(BackendFixture &world, const Scenario &scenario) { return StormRun(world, scenario).go(); }

} // namespace Storm
