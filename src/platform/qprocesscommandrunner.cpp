#include "qprocesscommandrunner.h"

#include "app/core/apperror.h"
#include "toollocator.h"

#include <QPointer>
#include <QProcess>
#include <QCoro/QCoroProcess>

namespace {

class QtRunningProcess : public RunningProcess {
public:
    explicit QtRunningProcess(std::unique_ptr<QProcess> process) : _process(std::move(process)) {
        _process->setParent(this);
        connect(_process.get(), &QProcess::readyReadStandardOutput, this,
                [this] { emit standardOutput(QString::fromUtf8(_process->readAllStandardOutput())); });
        connect(_process.get(), &QProcess::readyReadStandardError, this,
                [this] { emit standardError(QString::fromUtf8(_process->readAllStandardError())); });
        connect(_process.get(), &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            emit finished(status == QProcess::CrashExit ? -1 : exitCode);
        });
    }
    ~QtRunningProcess() override {
        if (_process->state() != QProcess::NotRunning) {
            _process->kill();
            _process->waitForFinished(2000);
        }
        _process->setParent(nullptr);
    }

    bool isRunning() const override { return _process->state() == QProcess::Running; }
    qint64 processId() const override { return _process->processId(); }
    void kill() override {
        if (_process->state() != QProcess::NotRunning)
            _process->kill();
    }

private:
    std::unique_ptr<QProcess> _process;
};

} // namespace

QCoro::Task<CommandResult> QProcessCommandRunner::run(const QString &tool, const QStringList &arguments) {
    const QString program = ToolLocator::toolPath(tool);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    auto coProcess = qCoro(process);
    if (!co_await coProcess.start())
        throw AppError(QStringLiteral("Failed to start %1: %2").arg(tool, process.errorString()));
    co_await coProcess.waitForFinished(std::chrono::minutes(2));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
    }
    CommandResult result;
    result.exitCode = process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    result.stdOut = QString::fromUtf8(process.readAllStandardOutput());
    result.stdErr = QString::fromUtf8(process.readAllStandardError());
    co_return result;
}

QCoro::Task<std::unique_ptr<RunningProcess>> QProcessCommandRunner::start(const QString &program,
                                                                         const QStringList &arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    QProcess *raw = process.get();
    auto running = std::make_unique<QtRunningProcess>(std::move(process));
    if (!co_await qCoro(*raw).start())
        throw AppError(QStringLiteral("Failed to start %1: %2").arg(program, raw->errorString()));
    co_return running;
}

bool QProcessCommandRunner::startDetached(const QString &tool, const QStringList &arguments) {
    return QProcess::startDetached(ToolLocator::toolPath(tool), arguments);
}
