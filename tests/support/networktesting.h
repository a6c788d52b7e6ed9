#pragma once

#include "support/hangreport.h"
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
// clock has already made due run. After a wait that gave up (HangReport) it waits no more.
inline void settleInFlight() {
    QElapsedTimer real;
    real.start();
    while (!nothingInFlight() && !HangReport::stuck()) {
        if (real.elapsed() >= kHangLimitMs) {
            HangReport::noteStuck("a wait for the work in flight");
            break;
        }
        QTest::qWait(1);
    }
    ManualClock::settle();
}

// Lets time run (virtually) in steps until done, or for duration when one is given, waiting
// whenever something is in flight: true when done. Work in flight for the hang limit ends it
// (HangReport); without a duration, so does the hang limit of real time.
template <class Done>
bool runClockUntil(ManualClock &clock, Done done, std::optional<milliseconds> duration, milliseconds step) {
    QElapsedTimer real;
    real.start();
    QElapsedTimer inFlight;
    qint64 left = duration ? duration->count() : 1;
    while (left > 0 && !done() && !HangReport::stuck()) {
        QTest::qWait(1);
        if (!nothingInFlight()) {
            if (!inFlight.isValid())
                inFlight.start();
            if (inFlight.elapsed() < kHangLimitMs)
                continue;
            HangReport::noteStuck("the clock");
            break;
        }
        inFlight.invalidate();
        if (!duration && real.elapsed() >= kHangLimitMs) {
            HangReport::noteStuck("a wait for an end that never came"); // virtual time ran on, nothing ended it
            break;
        }
        const qint64 now = duration ? std::min<qint64>(left, step.count()) : step.count();
        clock.advance(milliseconds(now));
        if (duration)
            left -= now;
    }
    settleInFlight();
    return done();
}

// Lets time run (virtually) until done; see runClockUntil.
template <class Done> bool runUntil(ManualClock &clock, Done done, milliseconds step = milliseconds(100)) {
    return runClockUntil(clock, done, std::nullopt, step);
}

// Lets time run (virtually) for duration; see runClockUntil.
inline void runFor(ManualClock &clock, milliseconds duration, milliseconds step = milliseconds(100)) {
    runClockUntil(clock, [] { return false; }, duration, step);
}
