#include "benchmarks.h"
#include "platform/qprocesscommandrunner.h"
#include "samples.h"
#include "support/testing.h"

#include <QStandardPaths>
#include <csignal>
#include <cstdio>

// A long-running command whose handle is dropped: the drop itself (it must not wait for the
// exit), then until the process is gone (killed and reaped from the event loop).
int droppedCommandEnds(int rounds) {
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QProcessCommandRunner runner;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<RunningProcess> process = awaitTask(runner.start(sleeper, {QStringLiteral("60")}));
        const pid_t pid = pid_t(process->processId());
        if (pid <= 0) {
            std::fprintf(stderr, "dropped: round %d started nothing\n", round);
            return 1;
        }
        double dropMs = 0;
        const double goneMs = millisecondsOf([&] {
            dropMs = millisecondsOf([&] { process.reset(); });
            (void)QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 60000);
        });
        if (::kill(pid, 0) == 0) {
            std::fprintf(stderr, "dropped: round %d left the process running\n", round);
            return 1;
        }
        std::printf("dropped %.2f %.1f\n", dropMs, goneMs);
        std::fflush(stdout);
    }
    return 0;
}
