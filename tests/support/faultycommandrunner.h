#pragma once

#include "platform/commandrunner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The machine's tools with chosen commands made faulty: a wrapper around a real runner that
// makes every run of a chosen command fail in one of the ways a Windows tool does (see Fault).
// It also records each command it was asked for, by its key.
//
// A command's key is its line ("tool arg1 arg2 ...", "powershell <script>" with blanks made
// single, the program's file name for a start) with what differs from run to run made
// constant: numbers of five digits or more (an adapter's time stamp, a process id) become
// "#", the client's temporary folder "<temp>".
class FaultyCommandRunner : public CommandRunner {
public:
    enum class Fault {
        CannotStart,    // raises as a program that cannot start
        ExitsWithError, // not run; exit code 1 and an error text
        Held,           // waits until released, then runs
        AnswersNothing, // not run; exit code 0, no output at all
        LeavesOutItem,  // runs; the first line naming an item ("Name=Value", a route) is left out
        OtherLanguage,  // runs; its English texts answered in German
    };
    // The kinds that change what a finished run answers; a start has no answer to change.
    static bool changesAnswer(Fault fault) {
        return fault == Fault::AnswersNothing || fault == Fault::LeavesOutItem || fault == Fault::OtherLanguage;
    }

    FaultyCommandRunner(CommandRunner &tools, QString tempDir);
    ~FaultyCommandRunner() override;

    static QString keyOf(const QString &tempDir, const QString &tool, const QStringList &arguments);
    static QString powerShellKey(const QString &script);
    // A tool's answer as the fault makes it (for the kinds that change an answer).
    static CommandResult answered(CommandResult result, Fault fault);

    // From now on every run of the command with this key fails so (Held: waits).
    void inject(const QString &key, Fault fault);
    // Asked for each call of a command no injected fault names, with how many calls of the
    // same key came before it: the fault for this call, if any.
    std::function<std::optional<Fault>(const QString &key, int earlierCalls)> drawFault;
    // Every tool works again: the faults go, and held commands go on to the real tool.
    void heal();
    // Held commands go on to the real tool, and the holds go; other faults stay.
    void release();
    // Held commands end without running, as the commands of a client that ended do; the
    // holds go.
    void endHeld();
    int heldCount() const { return int(_held.size()); }
    // A client killed hard: every command in flight or asked later never answers (its caller
    // waits for good, as nothing of a dead process runs on), a command already handed to the
    // tools still does its work, and every program started is ended with the client and
    // reaches its caller no more. Calls after it are counted, not run.
    void sever();
    bool severed() const { return _shared->severed; }
    int callsAfterSever() const { return _callsAfterSever; }
    // The programs started for the client that still reach it.
    std::vector<RunningProcess *> startedPrograms() const;
    // The keys asked for since the last clearRecord(), each once, in the order first asked.
    QStringList recordedKeys() const { return _recorded; }
    void clearRecord() { _recorded.clear(); }
    // Whether the key was asked as a start (a long-lived program) rather than a run.
    bool isStart(const QString &key) const { return _startKeys.contains(key); }
    // Called with a key when it is first recorded.
    std::function<void(const QString &key)> onFirstAsk;
    // Called with a key and its fault for each call that is made faulty.
    std::function<void(const QString &key, Fault fault)> onFault;
    // The commands handed on to the real tools that have not answered yet, each with how
    // long it has run: "`route print` for 61 s".
    QStringList inFlight() const;

    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override;
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program, const QStringList &arguments) override;
    bool startDetached(const QString &tool, const QStringList &arguments) override;

private:
    // What outlives the runner: a command handed on answers after the runner may be gone.
    struct Shared {
        struct Running {
            QString key;
            QElapsedTimer since;
        };
        std::map<quint64, Running> running;
        quint64 runs = 0;
        bool severed = false;
        // The coroutines of a severed client; never resumed.
        std::vector<std::coroutine_handle<>> parked;
        std::vector<QPointer<RunningProcess>> started;
    };

    // The fault for this call, after a hold has ended; none when it is to run as asked.
    QCoro::Task<std::optional<Fault>> faultFor(QString key);

    CommandRunner &_tools;
    QString _tempDir;
    QHash<QString, Fault> _faults;
    QHash<QString, int> _calls;
    bool _endingHeld = false;
    QStringList _recorded;
    QStringList _startKeys;
    std::vector<std::coroutine_handle<>> _held;
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    int _callsAfterSever = 0;
};

// A FaultyCommandRunner over the runner in use, installed for its lifetime; it names the
// commands in flight for a wait that gives up (HangReport).
struct InstalledFaults {
    FaultyCommandRunner runner;
    explicit InstalledFaults(const QString &tempDir);
    ~InstalledFaults();
    InstalledFaults(const InstalledFaults &) = delete;
    InstalledFaults &operator=(const InstalledFaults &) = delete;
};
