/*
 * Wraps a real CommandRunner so that a test can make chosen commands fail as Windows tools do.
 * run() and start() turn each request into a key with keyOf(), then ask faultFor(), which records
 * the key, counts its calls, picks an injected or drawn fault and, for Held, suspends the call in
 * _held until release(), endHeld() or heal() resumes it. A call then either fails at once or goes
 * to the real tools, and answered() reshapes a run's answer. The state a command may still touch
 * after the runner is gone lives in a shared Shared that each coroutine copies; sever() parks
 * waiting and later calls in it for good and cuts the programs already started through
 * RelayedProcess.
 */
#include "faultycommandrunner.h"
#include "hangreport.h"
#include "heldawaiter.h"

#include "app/core/apperror.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>
#include <csignal>

namespace {

// The English texts of the tools as a German Windows answers them.
const std::pair<const char *, const char *> kGerman[] = {
    {"Element not found.", "Element nicht gefunden."},
    {"The object already exists.", "Das Objekt ist bereits vorhanden."},
    {"The filename, directory name, or volume label syntax is incorrect.",
     "Die Syntax für den Dateinamen, Verzeichnisnamen oder die Datenträgerbezeichnung ist falsch."},
    {"No rules match the specified criteria.", "Es gibt keine Regeln, die den angegebenen Kriterien entsprechen."},
    {"Active Routes:", "Aktive Routen:"},
    {"Persistent Routes:", "Ständige Routen:"},
    {"Network Destination        Netmask          Gateway       Interface  Metric",
     "Netzwerkziel    Netzwerkmaske   Gateway    Schnittstelle Metrik"},
    {"IPv4 Route Table", "IPv4-Routentabelle"},
    {"IPv6 Route Table", "IPv6-Routentabelle"},
    {"None", "Keine"},
    {"Ok.", "OK."},
};

// Replaces every occurrence of each English text in table order; text holding none of them comes
// back unchanged.
QString inGerman(QString text) {
    for (const auto &[english, german] : kGerman)
        text.replace(QString::fromUtf8(english), QString::fromUtf8(german));
    return text;
}

// Without the first line that names an item: a "Name=Value" line of our scripts, a route of
// `route print`.
QString withoutFirstItem(const QString &text) {
    static const QRegularExpression item(
        QStringLiteral("^(\\s*[A-Za-z][\\w .-]*=.*|\\s*\\d+\\.\\d+\\.\\d+\\.\\d+\\s+\\d+\\.\\d+\\.\\d+\\.\\d+\\s.*)$"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index)
        if (item.match(QString(lines[index]).remove(QLatin1Char('\r'))).hasMatch()) {
            lines.removeAt(index);
            break;
        }
    return lines.join(QLatin1Char('\n'));
}

// A started program as its caller sees it, until cut(): then nothing of it reaches the caller.
// Its signals are relayed only once the caller listens, as the real runner holds them back.
class RelayedProcess : public RunningProcess {
public:
    explicit RelayedProcess(std::unique_ptr<RunningProcess> process) : _process(std::move(process)) {}

    bool isRunning() const override { return _process->isRunning(); }
    qint64 processId() const override { return _process->processId(); }
    // Once cut, a kill from the caller no longer reaches the program.
    void kill() override {
        if (!_cut)
            _process->kill();
    }
    void cut() {
        _cut = true;
        // Drops every connection from the wrapped process to this relay, so nothing already
        // relayed arrives any more; connectNotify returns early from now on, so nothing is relayed
        // again either.
        _process->disconnect(this);
    }

protected:
    void connectNotify(const QMetaMethod &signal) override {
        if (_cut)
            return;
        // Each signal is forwarded at most once, on the first connection to it, however many
        // listeners connect later; a signal nobody connects to is never forwarded.
        if (signal == QMetaMethod::fromSignal(&RunningProcess::standardOutput) && !_relayingOut) {
            _relayingOut = true;
            connect(_process.get(), &RunningProcess::standardOutput, this, &RunningProcess::standardOutput);
        } else if (signal == QMetaMethod::fromSignal(&RunningProcess::standardError) && !_relayingErr) {
            _relayingErr = true;
            connect(_process.get(), &RunningProcess::standardError, this, &RunningProcess::standardError);
        } else if (signal == QMetaMethod::fromSignal(&RunningProcess::finished) && !_relayingEnd) {
            _relayingEnd = true;
            connect(_process.get(), &RunningProcess::finished, this, &RunningProcess::finished);
        }
    }

private:
    std::unique_ptr<RunningProcess> _process;
    bool _cut = false, _relayingOut = false, _relayingErr = false, _relayingEnd = false;
};

} // namespace

FaultyCommandRunner::FaultyCommandRunner(CommandRunner &tools, QString tempDir)
    : _tools(tools), _tempDir(std::move(tempDir)) {}

// A command handed on that answers later finds only the shared part.
FaultyCommandRunner::~FaultyCommandRunner() { heal(); }

QString FaultyCommandRunner::keyOf(const QString &tempDir, const QString &tool, const QStringList &arguments) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression longNumber(QStringLiteral("\\d{5,}"));
    QStringList parts{QFileInfo(tool).fileName()};
    // PowerShell's arguments are its switches and then the script.
    if (parts.first() == QLatin1String("powershell") && !arguments.isEmpty())
        parts << arguments.last();
    else
        parts << arguments;
    QString key = parts.join(QLatin1Char(' '));
    for (const QString &temp : {tempDir, QDir::toNativeSeparators(tempDir)})
        if (!temp.isEmpty())
            key.replace(temp, QStringLiteral("<temp>"));
    return key.replace(blanks, QStringLiteral(" ")).replace(longNumber, QStringLiteral("#")).trimmed();
}

// Passes no temp folder, so it matches run()'s key for this script only when the script names no
// temporary path.
QString FaultyCommandRunner::powerShellKey(const QString &script) {
    return keyOf({}, QStringLiteral("powershell"), {script});
}

// AnswersNothing drops the exit code and both outputs alike, LeavesOutItem changes only standard
// output, OtherLanguage both streams; every other kind returns the result as given.
CommandResult FaultyCommandRunner::answered(CommandResult result, Fault fault) {
    switch (fault) {
    case Fault::AnswersNothing: return CommandResult{0, {}, {}};
    case Fault::LeavesOutItem: result.stdOut = withoutFirstItem(result.stdOut); break;
    case Fault::OtherLanguage:
        result.stdOut = inGerman(result.stdOut);
        result.stdErr = inGerman(result.stdErr);
        break;
    default: break;
    }
    return result;
}

void FaultyCommandRunner::inject(const QString &key, Fault fault) { _faults.insert(key, fault); }

// Also drops drawFault, so later calls run unfaulted, and resumes the held calls, which then run
// as asked.
void FaultyCommandRunner::heal() {
    _faults.clear();
    drawFault = nullptr;
    release();
}

void FaultyCommandRunner::release() {
    // Held faults go first, so later calls of those keys are not held again; _held is emptied
    // before the loop, so a call that is held anew while the others resume lands in the fresh
    // list.
    _faults.removeIf([](const auto &fault) { return fault.value() == Fault::Held; });
    for (auto handle : std::exchange(_held, {}))
        handle.resume();
}

void FaultyCommandRunner::endHeld() {
    // Each held faultFor reads the flag as it resumes inside release(), so it must be set only
    // around that call; those calls then fail as unable to start.
    _endingHeld = true;
    release();
    _endingHeld = false;
}

void FaultyCommandRunner::sever() {
    // Kept in Shared, so coroutines already past their first check see it at their next one, even
    // once the runner is gone.
    _shared->severed = true;
    // Parked, not ended: a held command of a dead client never answers either.
    for (auto handle : std::exchange(_held, {}))
        _shared->parked.push_back(handle);
    // Emptying the list leaves startedPrograms() with nothing; a process already destroyed is
    // skipped by its QPointer.
    for (const QPointer<RunningProcess> &process : std::exchange(_shared->started, {}))
        if (process) {
            static_cast<RelayedProcess *>(process.data())->cut();
            // As a job object ends the client's children: sing-box takes its adapter down.
            if (process->isRunning() && process->processId() > 0)
                ::kill(pid_t(process->processId()), SIGTERM);
        }
}

std::vector<RunningProcess *> FaultyCommandRunner::startedPrograms() const {
    std::vector<RunningProcess *> programs;
    for (const QPointer<RunningProcess> &process : _shared->started)
        if (process)
            programs.push_back(process.data());
    return programs;
}

QCoro::Task<std::optional<FaultyCommandRunner::Fault>> FaultyCommandRunner::faultFor(QString key) {
    if (!_recorded.contains(key)) {
        _recorded << key;
        if (onFirstAsk)
            onFirstAsk(key);
    }
    // Counts are never cleared, not even by clearRecord(): the third call of a key gets earlier =
    // 2.
    const int earlier = _calls[key]++;
    std::optional<Fault> fault;
    // An injected fault wins; drawFault is asked only for keys with none, and may itself answer
    // none.
    if (const auto injected = _faults.constFind(key); injected != _faults.constEnd())
        fault = *injected;
    else if (drawFault)
        fault = drawFault(key, earlier);
    if (fault && onFault)
        onFault(key, *fault);
    // A missing fault is also unequal to Held, so a call with no fault returns none here.
    if (fault != Fault::Held)
        co_return fault;
    HeldAwaiter hold{_held}; // named: GCC 12 mishandles some temporaries of a co_await expression
    co_await hold;
    // After release() or heal() the held call runs with no fault; after endHeld() it fails as a
    // program that cannot start.
    co_return _endingHeld ? std::optional(Fault::CannotStart) : std::nullopt;
}

QCoro::Task<CommandResult> FaultyCommandRunner::run(const QString &tool, const QStringList &arguments) {
    // The copy keeps Shared alive in this frame if the runner is destroyed while the command runs.
    const std::shared_ptr<Shared> shared = _shared;
    // A call after sever() is counted and then suspended on the parked list, which nothing
    // resumes, so its caller never gets an answer.
    if (shared->severed) {
        ++_callsAfterSever;
        HeldAwaiter never{shared->parked};
        co_await never;
    }
    const QString key = keyOf(_tempDir, tool, arguments);
    const std::optional<Fault> fault = co_await faultFor(key);
    // CannotStart throws, while ExitsWithError and AnswersNothing answer without reaching the real
    // tools, so nothing runs on the machine.
    if (fault == Fault::CannotStart)
        throw AppError(QStringLiteral("Failed to start %1").arg(tool));
    if (fault == Fault::ExitsWithError)
        co_return CommandResult{1, {}, QStringLiteral("%1: the operation failed.\r\n").arg(tool)};
    if (fault == Fault::AnswersNothing)
        co_return answered({}, *fault);
    // In the frame, so a run that is destroyed half-way is no longer listed.
    struct Listed {
        std::shared_ptr<Shared> shared;
        quint64 id;
        ~Listed() { shared->running.erase(id); }
    } listed{shared, ++shared->runs};
    // The timer feeds inFlight(), as in "`route print` for 61 s".
    shared->running[listed.id].key = key;
    shared->running[listed.id].since.start();
    CommandResult result = co_await _tools.run(tool, arguments);
    // A sever during the real run swallows its answer: the tool has done its work, but the caller
    // never hears of it.
    if (shared->severed) {
        HeldAwaiter never{shared->parked};
        co_await never;
    }
    // Only none or an answer-changing kind gets here, since the others have already returned.
    co_return fault ? answered(std::move(result), *fault) : result;
}

QStringList FaultyCommandRunner::inFlight() const {
    QStringList named;
    for (const auto &[id, running] : _shared->running)
        named << QStringLiteral("`%1` for %2 s").arg(running.key.left(160)).arg(running.since.elapsed() / 1000);
    return named;
}

QCoro::Task<std::unique_ptr<RunningProcess>> FaultyCommandRunner::start(const QString &program,
                                                                       const QStringList &arguments) {
    const std::shared_ptr<Shared> shared = _shared;
    if (shared->severed) {
        ++_callsAfterSever;
        HeldAwaiter never{shared->parked};
        co_await never;
    }
    const QString key = keyOf(_tempDir, program, arguments);
    // Listed once, so isStart() can tell a long-lived program from a run.
    if (!_startKeys.contains(key))
        _startKeys << key;
    const std::optional<Fault> fault = co_await faultFor(key);
    if (fault == Fault::CannotStart)
        throw AppError(QStringLiteral("Failed to start %1").arg(program));
    QStringList refused = arguments;
    // A program that exits with an error at once: sing-box refusing its configuration.
    if (fault == Fault::ExitsWithError && !refused.isEmpty())
        refused.last() = _tempDir + QStringLiteral("/refused-by-fault.json");
    std::unique_ptr<RunningProcess> process = co_await _tools.start(program, refused);
    auto relayed = std::make_unique<RelayedProcess>(std::move(process));
    // Severed while starting: the new program is cut and signalled, never listed, and the caller
    // never receives it.
    if (shared->severed) {
        relayed->cut();
        ::kill(pid_t(relayed->processId()), SIGTERM);
        HeldAwaiter never{shared->parked};
        co_await never;
    }
    // The caller owns the relay; the QPointer lets the list skip it once it is destroyed.
    shared->started.emplace_back(relayed.get());
    co_return relayed;
}

// Detached launches take no faults and are not recorded; after sever() they report failure and are
// counted.
bool FaultyCommandRunner::startDetached(const QString &tool, const QStringList &arguments) {
    if (_shared->severed) {
        ++_callsAfterSever;
        return false;
    }
    return _tools.startDetached(tool, arguments);
}

// Wraps whichever runner is in use at construction and installs the wrapper in its place; hang
// reports then name this runner's commands in flight.
InstalledFaults::InstalledFaults(const QString &tempDir) : runner(Platform::commands(), tempDir) {
    Platform::setCommands(&runner);
    HangReport::namer() = [this] { return runner.inFlight(); };
}

// Undone in reverse: the namer is cleared, held commands are resumed and every fault dropped, and
// only then is the runner setting reset.
InstalledFaults::~InstalledFaults() {
    HangReport::namer() = nullptr;
    runner.heal();
    Platform::setCommands(nullptr);
}
