#include "faultycommandrunner.h"
#include "hangreport.h"
#include "heldawaiter.h"

#include "app/core/apperror.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

FaultyCommandRunner::FaultyCommandRunner(CommandRunner &tools, QString tempDir)
    : _tools(tools), _tempDir(std::move(tempDir)) {}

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

QString FaultyCommandRunner::powerShellKey(const QString &script) {
    return keyOf({}, QStringLiteral("powershell"), {script});
}

void FaultyCommandRunner::inject(const QString &key, Fault fault) { _faults.insert(key, fault); }

void FaultyCommandRunner::heal() {
    _faults.clear();
    release();
}

void FaultyCommandRunner::release() {
    _faults.removeIf([](const auto &fault) { return fault.value() == Fault::Held; });
    for (auto handle : std::exchange(_held, {}))
        handle.resume();
}

void FaultyCommandRunner::endHeld() {
    _endingHeld = true;
    release();
    _endingHeld = false;
}

QCoro::Task<std::optional<FaultyCommandRunner::Fault>> FaultyCommandRunner::faultFor(QString key) {
    if (!_recorded.contains(key)) {
        _recorded << key;
        if (onFirstAsk)
            onFirstAsk(key);
    }
    const auto fault = _faults.constFind(key);
    if (fault == _faults.constEnd())
        co_return std::nullopt;
    if (*fault != Fault::Held)
        co_return *fault;
    HeldAwaiter hold{_held}; // named: GCC 12 mishandles some temporaries of a co_await expression
    co_await hold;
    co_return _endingHeld ? std::optional(Fault::CannotStart) : std::nullopt;
}

QCoro::Task<CommandResult> FaultyCommandRunner::run(const QString &tool, const QStringList &arguments) {
    const std::optional<Fault> fault = co_await faultFor(keyOf(_tempDir, tool, arguments));
    if (fault == Fault::CannotStart)
        throw AppError(QStringLiteral("Failed to start %1").arg(tool));
    if (fault == Fault::ExitsWithError)
        co_return CommandResult{1, {}, QStringLiteral("%1: the operation failed.\r\n").arg(tool)};
    // In the frame, so a run that is destroyed half-way is no longer listed.
    struct Listed {
        std::map<quint64, Running> &running;
        quint64 id;
        ~Listed() { running.erase(id); }
    } listed{_running, ++_runs};
    _running[listed.id].key = keyOf(_tempDir, tool, arguments);
    _running[listed.id].since.start();
    CommandResult result = co_await _tools.run(tool, arguments);
    co_return result;
}

QStringList FaultyCommandRunner::inFlight() const {
    QStringList named;
    for (const auto &[id, running] : _running)
        named << QStringLiteral("`%1` for %2 s").arg(running.key.left(160)).arg(running.since.elapsed() / 1000);
    return named;
}

QCoro::Task<std::unique_ptr<RunningProcess>> FaultyCommandRunner::start(const QString &program,
                                                                       const QStringList &arguments) {
    const std::optional<Fault> fault = co_await faultFor(keyOf(_tempDir, program, arguments));
    if (fault == Fault::CannotStart)
        throw AppError(QStringLiteral("Failed to start %1").arg(program));
    QStringList refused = arguments;
    // A program that exits with an error at once: sing-box refusing its configuration.
    if (fault == Fault::ExitsWithError && !refused.isEmpty())
        refused.last() = _tempDir + QStringLiteral("/refused-by-fault.json");
    std::unique_ptr<RunningProcess> process = co_await _tools.start(program, refused);
    co_return process;
}

bool FaultyCommandRunner::startDetached(const QString &tool, const QStringList &arguments) {
    return _tools.startDetached(tool, arguments);
}

InstalledFaults::InstalledFaults(const QString &tempDir) : runner(Platform::commands(), tempDir) {
    Platform::setCommands(&runner);
    HangReport::namer() = [this] { return runner.inFlight(); };
}

InstalledFaults::~InstalledFaults() {
    HangReport::namer() = nullptr;
    runner.heal();
    Platform::setCommands(nullptr);
}
