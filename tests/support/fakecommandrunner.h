#pragma once

#include "fakenetwork.h"
#include "platform/commandrunner.h"

#include <QList>
#include <coroutine>
#include <functional>
#include <vector>

// A scripted CommandRunner: records every call and answers from rules added with on().
// Calls no rule matches are answered by its network (routes, DNS, the tunnel's record) or else
// succeed with exit code 0 and empty output; the firewall profiles read as a machine nobody
// changed has them, every one allowing outbound traffic.
class FakeCommandRunner : public CommandRunner {
public:
    FakeCommandRunner();
    struct Call {
        QString tool;
        QStringList arguments;
        QString line() const { return (QStringList{tool} + arguments).join(QLatin1Char(' ')); }
    };
    using Matcher = std::function<bool(const Call &)>;

    // Answers calls whose line contains the given text.
    void on(const QString &lineContains, CommandResult result);
    void on(Matcher matcher, CommandResult result);
    // Makes matching calls fail to start.
    void failToStart(const QString &lineContains);
    // Keeps matching calls running, as a slow tool would, until release() lets them answer.
    void hold(const QString &lineContains);
    void release();
    int heldCount() const { return int(_held.size()); }

    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override;
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program,
                                                       const QStringList &arguments) override;
    bool startDetached(const QString &tool, const QStringList &arguments) override;

    const QList<Call> &calls() const { return _calls; }
    QStringList lines() const;
    int count(const QString &lineContains) const;
    void clear() { _calls.clear(); }

    // Processes started through start(); tests end them with finish().
    class FakeProcess : public RunningProcess {
    public:
        bool isRunning() const override { return _running; }
        qint64 processId() const override { return 4242; }
        void kill() override { finish(-1); }
        void finish(int exitCode);
        void emitOutput(const QString &chunk) { emit standardOutput(chunk); }

    private:
        friend class FakeCommandRunner;
        bool _running = true;
    };
    QList<QPointer<FakeProcess>> started;
    // Answers the routes, DNS and registry record commands no rule matches, as a machine would.
    FakeNetwork network;

private:
    struct Rule {
        Matcher matcher;
        CommandResult result;
        bool failStart = false;
    };
    const Rule *match(const Call &call) const;

    QList<Rule> _rules;
    QList<Call> _calls;
    QStringList _holds;
    std::vector<std::coroutine_handle<>> _held;
};
