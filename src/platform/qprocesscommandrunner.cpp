/*
 * Runs external commands through QProcess. run() awaits a tool to its end, within a two-minute
 * limit, and returns the exit code and the whole output. start() hands back a QtRunningProcess
 * that streams decoded output and reports the exit through signals. Both raise AppError when the
 * program cannot be started. startDetached() launches without awaiting and reports failure as
 * false. g_commandsInFlight is the count that commandsInFlight() reports.
 */
#include "qprocesscommandrunner.h"

#include "app/core/apperror.h"
#include "app/core/scopedcount.h"
#include "nativearguments.h"
#include "processwait.h"
#include "toollocator.h"

#include <QMetaMethod>
#include <QProcess>
#include <QStringDecoder>
#include <optional>

namespace {

int g_commandsInFlight = 0;

// Output and the end are held back until someone listens, so a caller that connects after
// start() returned loses nothing. Text is decoded per stream, so a character split between
// two chunks arrives whole.
class QtRunningProcess : public RunningProcess {
public:
    explicit QtRunningProcess(std::unique_ptr<QProcess> process) : _process(std::move(process)) {
        _process->setParent(this);
        connect(_process.get(), &QProcess::readyReadStandardOutput, this, &QtRunningProcess::deliver);
        connect(_process.get(), &QProcess::readyReadStandardError, this, &QtRunningProcess::deliver);
        connect(_process.get(), &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            // A crash reports -1 in place of its code. The value waits in _exitCode until a
            // finished listener exists.
            _exitCode = status == QProcess::CrashExit ? -1 : exitCode;
            deliver();
        });
    }
    ~QtRunningProcess() override {
        // The process is detached from this object first, so ownership passes wholly to
        // killAndRelease. That call kills a live process and deletes it once it ends.
        _process->setParent(nullptr);
        ProcessWait::killAndRelease(std::move(_process));
    }

    bool isRunning() const override { return _process->state() == QProcess::Running; }
    qint64 processId() const override { return _process->processId(); }
    void kill() override {
        if (_process->state() != QProcess::NotRunning)
            _process->kill();
    }

protected:
    void connectNotify(const QMetaMethod &) override {
        // Each new connection queues one delivery, so output or an exit held back before the
        // caller connected reaches it on the next event-loop turn.
        QMetaObject::invokeMethod(this, &QtRunningProcess::deliver, Qt::QueuedConnection);
    }

private:
    void deliver() {
        // A stream is read only while its signal has a listener; unread bytes stay buffered in
        // QProcess for a later delivery.
        if (isSignalConnected(QMetaMethod::fromSignal(&RunningProcess::standardOutput))) {
            const QString chunk = _outDecoder.decode(_process->readAllStandardOutput());
            if (!chunk.isEmpty())
                emit standardOutput(chunk);
        }
        if (isSignalConnected(QMetaMethod::fromSignal(&RunningProcess::standardError))) {
            const QString chunk = _errDecoder.decode(_process->readAllStandardError());
            if (!chunk.isEmpty())
                emit standardError(chunk);
        }
        // The exchange empties _exitCode, so the exit is reported only once, and always after any
        // output delivered in the same call.
        if (_exitCode && isSignalConnected(QMetaMethod::fromSignal(&RunningProcess::finished)))
            emit finished(*std::exchange(_exitCode, std::nullopt));
    }

    std::unique_ptr<QProcess> _process;
    QStringDecoder _outDecoder{QStringDecoder::Utf8};
    QStringDecoder _errDecoder{QStringDecoder::Utf8};
    std::optional<int> _exitCode; // set when it ended and not yet reported
};

} // namespace

int QProcessCommandRunner::commandsInFlight() { return g_commandsInFlight; }

QCoro::Task<CommandResult> QProcessCommandRunner::run(const QString &tool, const QStringList &arguments) {
    const ScopedCount inFlight(g_commandsInFlight);
    auto process = std::make_unique<QProcess>();
    process->setProgram(ToolLocator::toolPath(tool));
    NativeArguments::apply(*process, tool, arguments);
    // When the start fails, the throw ends the coroutine and the process is deleted with its
    // unique_ptr.
    if (!co_await ProcessWait::start(*process))
        throw AppError(QStringLiteral("Failed to start %1: %2").arg(tool, process->errorString()));
    // A tool that hangs must not hold its caller for ever.
    const bool ended = co_await ProcessWait::finished(*process, std::chrono::minutes(2));
    CommandResult result;
    // A time-out and a crash both give -1. For example, a tool still running after two minutes
    // gives ended false and an exit code of -1.
    result.exitCode = !ended || process->exitStatus() == QProcess::CrashExit ? -1 : process->exitCode();
    result.stdOut = QString::fromUtf8(process->readAllStandardOutput());
    result.stdErr = QString::fromUtf8(process->readAllStandardError());
    // A tool that timed out is killed and released without waiting; one that ended is deleted with
    // the unique_ptr when the coroutine returns.
    if (!ended)
        ProcessWait::killAndRelease(std::move(process));
    co_return result;
}

QCoro::Task<std::unique_ptr<RunningProcess>> QProcessCommandRunner::start(const QString &program,
                                                                         const QStringList &arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    NativeArguments::apply(*process, program, arguments);
    // The process is wrapped before it starts, so its signals are connected before any output can
    // arrive. raw stays valid because the wrapper now owns the object.
    QProcess *raw = process.get();
    auto running = std::make_unique<QtRunningProcess>(std::move(process));
    // A failed start destroys running, and its destructor releases the process that never ran.
    if (!co_await ProcessWait::start(*raw))
        throw AppError(QStringLiteral("Failed to start %1: %2").arg(program, raw->errorString()));
    co_return running;
}

bool QProcessCommandRunner::startDetached(const QString &tool, const QStringList &arguments) {
    QProcess process;
    process.setProgram(ToolLocator::toolPath(tool));
    try {
        // Arguments that apply refuses come back as AppError; with no caller awaiting a detached
        // start, that becomes false.
        NativeArguments::apply(process, tool, arguments);
    } catch (const AppError &) {
        return false;
    }
    return process.startDetached();
}
