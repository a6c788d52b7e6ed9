// The QProcess runner against small scripts standing in for the Windows tools.
#include "platform/qprocesscommandrunner.h"
#include "support/hanglimit.h"
#include "support/testing.h"

#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <csignal>
#include <QTemporaryDir>

// Each test drives the real runner against shell scripts written under a temporary directory,
// which the environment variable set in initTestCase points the runner at.
class CommandRunnerTest : public QObject {
    Q_OBJECT
    QTemporaryDir tools;
    // A single runner is shared by every test in this class.
    QProcessCommandRunner runner;

    // Writes a shell script and gives its owner execute permission; if a QVERIFY here fails, only
    // this helper returns, and the calling test carries on.
    void writeTool(const QString &name, const QByteArray &body) {
        QFile file(tools.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

private slots:
    void initTestCase() {
        // Set before any command is run, so tool names such as netsh are looked up among the
        // scripts in this directory.
        qputenv("HALVOVPN_TOOLS_DIR", tools.path().toLocal8Bit());
        // Prints each argument on its own line, one to stderr, and exits with the first one.
        writeTool("netsh", "for a in \"$@\"; do echo \"[$a]\"; done\necho \"err:$#\" >&2\nexit \"$1\"\n");
        // Prints each argument followed by '|', so n arguments split on '|' into n + 1 pieces, the
        // last one empty.
        writeTool("powershell", "printf '%s|' \"$@\"\n");
    }

    void runYieldsExitCodeAndBothStreams() {
        // Two arguments: the script exits with the first, 3, and writes "err:2" to stderr because
        // $# is 2.
        const CommandResult result = awaitTask(runner.run("netsh", {"3", "x"}));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.stdOut, QStringLiteral("[3]\n[x]\n"));
        QCOMPARE(result.stdErr, QStringLiteral("err:2\n"));
    }

    // No shell between the client and the tool: blanks and shell syntax arrive as they were
    // given, one argument each; netsh's name="Wi-Fi" arrives as Windows' netsh receives it.
    void argumentsReachTheToolAsWindowsWouldPassThem() {
        // Includes shell metacharacters and an empty argument; the empty one must still arrive and
        // print as "[]".
        const QStringList args{"0", "name=\"Wi-Fi\"", "a b", "x & del *", "$(id)", "`id`", "'q'", ""};
        const CommandResult result = awaitTask(runner.run("netsh", args));
        QCOMPARE(result.exitCode, 0);
        QStringList expected;
        for (const QString &arg : args)
            expected << "[" + QString(arg).replace("name=\"Wi-Fi\"", "name=Wi-Fi") + "]";
        QCOMPARE(result.stdOut, expected.join('\n') + '\n');
    }

    void aNetshArgumentWithAStrayQuoteIsNeverRun() {
        // Unbalanced or stray quotes inside a netsh argument make the call throw AppError, so the
        // tool is never started.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(runner.run("netsh", {"0", "name=\"Wi\"Fi\""})));
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(runner.run("netsh", {"0", "name=Wi\" addr=9.9.9.9"})));
    }

    void powerShellGetsNoProfileAndTheScriptEncoded() {
        const QString script = QStringLiteral("$a = \"x y\"\nWrite-Output $a");
        const CommandResult result = awaitTask(runner.runPowerShell(script));
        const QStringList received = result.stdOut.split('|');
        // Four pieces means three arguments: the two flags, the encoded script, and the empty
        // piece after the last '|'.
        QCOMPARE(received.size(), 4);
        QCOMPARE(received.mid(0, 2), (QStringList{"-NoProfile", "-EncodedCommand"}));
        // The encoded argument is base64 of the script's UTF-16 bytes, so half the decoded byte
        // count is its number of characters.
        const QByteArray utf16 = QByteArray::fromBase64(received[2].toLatin1());
        QCOMPARE(QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2), script);
    }

    void aToolThatCannotStartRaises() {
        // When this test runs, no "route" script has been written yet; a later test writes one,
        // and Qt Test runs slots in the order they are declared. No sing-box.exe script is ever
        // written.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(runner.run("route", {"print"})));
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(runner.start(tools.filePath("sing-box.exe"), {"run"})));
    }

    void aToolThatHangsIsEndedAfterTwoMinutes() {
        // exec swaps the shell for sleep, so the command stays running for 600 s unless the runner
        // ends it.
        writeTool("reg", "exec sleep 600\n");
        ManualClock clock;
        Clock::setCurrent(&clock);
        const CommandResult result = awaitTask(runner.run("reg", {"query"}), &clock, milliseconds(1000));
        // The runner asks the current clock for a single time-out of 120000 ms, which is two
        // minutes, and a command ended this way reports exit code -1.
        QCOMPARE(clock.requestedDelays(), std::vector<qint64>{120000});
        QCOMPARE(result.exitCode, -1);
    }

    // The time-out is cancelled on the clock it was set on, though the current clock changed
    // meanwhile (as between two tests): the other clock's events stay, none is left behind.
    void aCommandCancelsItsTimeOutOnTheClockItWasSetOn() {
        const QString gate = tools.filePath("route-may-end");
        // The script polls every 0.05 s until the gate file exists, so the test decides when route
        // ends.
        writeTool("route", "while [ ! -e '" + gate.toLocal8Bit() + "' ]; do sleep 0.05; done\n");
        ManualClock first;
        Clock::setCurrent(&first);
        QCoro::Task<CommandResult> task = runner.run("route", {"print"});
        // The count goes up as soon as run() is called, before the task is awaited.
        QCOMPARE(QProcessCommandRunner::commandsInFlight(), 1);
        // Waits until the command has set its time-out on the first clock.
        QTRY_COMPARE_WITH_TIMEOUT(first.pendingCount(), 1, kHangLimitMs);
        // Creating the gate file lets the script exit on its next poll.
        QVERIFY(QFile(gate).open(QIODevice::WriteOnly));
        ManualClock second;
        Clock::setCurrent(&second);
        bool fired = false;
        // An event of the second clock's own, used to show that ending the command leaves it in
        // place.
        second.schedule(milliseconds(10), nullptr, [&fired] { fired = true; });
        QCOMPARE(awaitTask(std::move(task)).exitCode, 0);
        QCOMPARE(QProcessCommandRunner::commandsInFlight(), 0);
        // The time-out was taken off the first clock even though the second clock is now current.
        QCOMPARE(first.pendingCount(), 0);
        second.advance(milliseconds(10));
        QVERIFY(fired);
        // Both clocks are locals of this test, so the system clock is made current again before
        // they are destroyed.
        Clock::setCurrent(nullptr);
    }

    void longLivedProcessStreamsOutputAndEndsWhenKilled() {
        // Writes once to stdout and once to stderr, then blocks reading stdin, so it stays running
        // until it is killed.
        writeTool("longlived", "echo started\necho warming >&2\nread line\necho \"got $line\"\nexec sleep 60\n");
        std::unique_ptr<RunningProcess> process = awaitTask(runner.start(tools.filePath("longlived"), {}));
        QVERIFY(process->isRunning());
        QVERIFY(process->processId() > 0);
        QStringList out, err;
        connect(process.get(), &RunningProcess::standardOutput, [&](const QString &chunk) { out << chunk; });
        connect(process.get(), &RunningProcess::standardError, [&](const QString &chunk) { err << chunk; });
        QSignalSpy finished(process.get(), &RunningProcess::finished);
        // Output can arrive in several chunks, so the joined text is compared instead of a single
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(out.join(QString()), QStringLiteral("started\n"), kHangLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(err.join(QString()), QStringLiteral("warming\n"), kHangLimitMs);
        QVERIFY(finished.isEmpty());
        process->kill();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kHangLimitMs);
        QVERIFY(!process->isRunning());
        // A killed process reports -1 as the first argument of finished.
        QCOMPARE(finished.first().first().toInt(), -1);
    }

    // Dropping the handle ends the process without waiting for the exit: the process is let
    // go still running, and its end, taken from the event loop, frees what held it.
    void droppingARunningProcessEndsItWithoutWaiting() {
        writeTool("lingers", "exec sleep 60\n");
        std::unique_ptr<RunningProcess> process = awaitTask(runner.start(tools.filePath("lingers"), {}));
        const qint64 pid = process->processId();
        // Signal 0 only checks that the pid exists; nothing is sent to the process.
        QVERIFY(pid > 0 && ::kill(pid_t(pid), 0) == 0);
        const auto letGo = [pid] {
            // Matches a QProcess that is a direct child of the application and has this pid, which
            // is how a let-go process is held.
            const QList<QProcess *> held = QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
            return std::any_of(held.begin(), held.end(), [pid](QProcess *p) { return p->processId() == pid; });
        };
        process.reset();
        QVERIFY(letGo());
        // The process dies without the test waiting on it.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, kHangLimitMs);
        // The QProcess holding it is then freed from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!letGo(), kHangLimitMs);
    }

    void longLivedProcessReportsItsExitCode() {
        writeTool("quits", "echo bye\nexit 7\n");
        std::unique_ptr<RunningProcess> process = awaitTask(runner.start(tools.filePath("quits"), {}));
        QSignalSpy finished(process.get(), &RunningProcess::finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kHangLimitMs);
        QCOMPARE(finished.first().first().toInt(), 7);
        process->kill(); // after the end: no effect, no second signal
        QCOMPARE(finished.size(), 1);
    }

    void detachedStartNeedsAStartableTool() {
        // A powershell script exists, so the detached start succeeds; no taskkill script is ever
        // written, so that start fails.
        QVERIFY(runner.startDetached("powershell", {"-NoProfile"}));
        QVERIFY(!runner.startDetached("taskkill", {"/f"}));
    }
};

QTEST_GUILESS_MAIN(CommandRunnerTest)
#include "tst_commandrunner.moc"
