#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>

struct CommandResult {
    int exitCode = -1;
    QString stdOut;
    QString stdErr;
};

// A long-lived child (sing-box). Output arrives in UTF-8 chunks while it runs; finished()
// fires once when it ends, whoever ended it.
class RunningProcess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isRunning() const = 0;
    virtual qint64 processId() const = 0;
    virtual void kill() = 0;

signals:
    void standardOutput(const QString &chunk);
    void standardError(const QString &chunk);
    void finished(int exitCode);
};

// How the client runs the Windows tools and sing-box. Programs are started directly with an
// argument list, never through a shell; tools are named without a path ("netsh") and the
// runner resolves them by absolute path (ToolLocator). The real runner composes each Windows
// command line from the list (NativeArguments), so a PowerShell script travels encoded; a
// list it refuses (a stray quote for netsh) raises as a program that cannot start.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs to the end. Raises AppError only when the program cannot be started; a
    // non-zero exit code is a normal result.
    virtual QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) = 0;

    // Starts a program given by full path and returns once it runs (raises when it cannot start).
    virtual QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program,
                                                               const QStringList &arguments) = 0;

    // Starts a tool that outlives the client: no streams, no exit code.
    virtual bool startDetached(const QString &tool, const QStringList &arguments) = 0;

    // PowerShell as the client always runs it: no profile, one script of newline-separated lines.
    QCoro::Task<CommandResult> runPowerShell(const QString &script);
};
