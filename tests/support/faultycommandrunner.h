#pragma once

#include "platform/commandrunner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The machine's tools with chosen commands made faulty: a wrapper around a real runner that
// makes every run of a chosen command unable to start (it raises), exit with an error, or
// wait until released. It also records each command it was asked for, by its key.
//
// A command's key is its line ("tool arg1 arg2 ...", "powershell <script>" with blanks made
// single, the program's file name for a start) with what differs from run to run made
// constant: numbers of five digits or more (an adapter's time stamp, a process id) become
// "#", the client's temporary folder "<temp>".
class FaultyCommandRunner : public CommandRunner {
public:
    enum class Fault { CannotStart, ExitsWithError, Held };

    FaultyCommandRunner(CommandRunner &tools, QString tempDir);
    ~FaultyCommandRunner() override;

    static QString keyOf(const QString &tempDir, const QString &tool, const QStringList &arguments);
    static QString powerShellKey(const QString &script);

    // From now on every run of the command with this key fails so (Held: waits).
    void inject(const QString &key, Fault fault);
    // Every tool works again: the faults go, and held commands go on to the real tool.
    void heal();
    // Held commands go on to the real tool, and the holds go; other faults stay.
    void release();
    // Held commands end without running, as the commands of a client that ended do; the
    // holds go.
    void endHeld();
    int heldCount() const { return int(_held.size()); }
    // The keys asked for since the last clearRecord(), each once, in the order first asked.
    QStringList recordedKeys() const { return _recorded; }
    void clearRecord() { _recorded.clear(); }
    // Called with a key when it is first recorded.
    std::function<void(const QString &key)> onFirstAsk;
    // The commands handed on to the real tools that have not answered yet, each with how
    // long it has run: "`route print` for 61 s".
    QStringList inFlight() const;

    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override;
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program, const QStringList &arguments) override;
    bool startDetached(const QString &tool, const QStringList &arguments) override;

private:
    // The fault for this call, after a hold has ended; none when it is to run as asked.
    QCoro::Task<std::optional<Fault>> faultFor(QString key);

    CommandRunner &_tools;
    QString _tempDir;
    QHash<QString, Fault> _faults;
    bool _endingHeld = false;
    QStringList _recorded;
    std::vector<std::coroutine_handle<>> _held;
    struct Running {
        QString key;
        QElapsedTimer since;
    };
    std::map<quint64, Running> _running;
    quint64 _runs = 0;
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
