#pragma once

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/tasks.h"
#include "app/storage/storethread.h"
#include "support/hanglimit.h"

#include <QtTest>
#include <optional>
#include <utility>

// Runs a task, calling pump(done) while it has not finished; pump returns false to give up,
// and then the test fails with "<label>: task did not finish". A failure of the task is
// raised again here.
template <class T, class Pump> T awaitTaskPumping(QCoro::Task<T> task, Pump pump, const char *label) {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    runner();
    while (!done && pump(std::as_const(done))) {
    }
    if (!done)
        qFatal("%s: task did not finish", label);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

// A task without a result as one that gives true, for the awaiting helpers.
inline QCoro::Task<bool> completionOf(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

// Runs a task to completion, advancing the manual clock in small steps when one is given
// (held while the store thread has work in flight, whose real time is no virtual time),
// otherwise spinning the event loop. Fails the test if it does not finish in time.
template <class T> T awaitTask(QCoro::Task<T> task, ManualClock *clock = nullptr, milliseconds step = milliseconds(100),
                               int maxSteps = 100000) {
    int steps = 0;
    QDeadlineTimer storeLimit(kHangLimitMs);
    return awaitTaskPumping(
        std::move(task),
        [&](const bool &) {
            if (clock && StoreThread::jobsInFlight() > 0) {
                QTest::qWait(1);
                return !storeLimit.hasExpired();
            }
            if (steps++ >= maxSteps)
                return false;
            if (clock)
                clock->advance(step);
            else
                QTest::qWait(5);
            return true;
        },
        "awaitTask");
}

inline void awaitTask(QCoro::Task<> task, ManualClock *clock = nullptr, milliseconds step = milliseconds(100),
                      int maxSteps = 100000) {
    awaitTask<bool>(completionOf(std::move(task)), clock, step, maxSteps);
}
