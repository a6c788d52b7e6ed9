#pragma once

#include "support/inflight.h"
#include "support/testing.h"

// Virtual time moves only while nothing is in flight (no request on the wire, no store-thread
// job) and something waits on the clock, so waits between attempts pass at once, work on
// other threads costs no virtual time, and a time-out fires only when a test means it to (it
// advances the clock itself while a request hangs).
inline bool mayAdvance(const ManualClock &clock) { return nothingInFlight() && clock.pendingCount() > 0; }

// Runs a task that talks to a loopback peer under a ManualClock.
template <class T> T awaitNetworkTask(QCoro::Task<T> task, ManualClock &clock, milliseconds step = milliseconds(100)) {
    QElapsedTimer real;
    real.start();
    return awaitTaskPumping(
        std::move(task),
        [&](const bool &done) {
            if (real.elapsed() >= kHangLimitMs)
                return false;
            QTest::qWait(1);
            if (!done && mayAdvance(clock))
                clock.advance(step);
            return true;
        },
        "awaitNetworkTask");
}

inline void awaitNetworkTask(QCoro::Task<> task, ManualClock &clock, milliseconds step = milliseconds(100)) {
    awaitNetworkTask<bool>(completionOf(std::move(task)), clock, step);
}

// Waits (in real time, up to the hang limit) until nothing is in flight, then lets what the
// clock has already made due run.
inline void settleInFlight() {
    QElapsedTimer real;
    real.start();
    while (!nothingInFlight() && real.elapsed() < kHangLimitMs)
        QTest::qWait(1);
    ManualClock::settle();
}

// Lets time run (virtually) for duration, waiting whenever something is in flight.
inline void runFor(ManualClock &clock, milliseconds duration, milliseconds step = milliseconds(100)) {
    QElapsedTimer real;
    real.start();
    qint64 left = duration.count();
    while (left > 0 && real.elapsed() < kHangLimitMs) {
        QTest::qWait(1);
        if (!nothingInFlight())
            continue;
        const qint64 now = std::min<qint64>(left, step.count());
        clock.advance(milliseconds(now));
        left -= now;
    }
    settleInFlight();
}
