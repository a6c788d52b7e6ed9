#pragma once

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/tasks.h"

#include <QtTest>
#include <optional>

// Runs a task to completion, advancing the manual clock in small steps when one is given,
// otherwise spinning the event loop. Fails the test if it does not finish in time.
template <class T> T awaitTask(QCoro::Task<T> task, ManualClock *clock = nullptr, milliseconds step = milliseconds(100),
                               int maxSteps = 100000) {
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
    for (int i = 0; !done && i < maxSteps; ++i) {
        if (clock)
            clock->advance(step);
        else
            QTest::qWait(5);
    }
    if (!done)
        qFatal("awaitTask: task did not finish");
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void awaitTask(QCoro::Task<> task, ManualClock *clock = nullptr, milliseconds step = milliseconds(100),
                      int maxSteps = 100000) {
    awaitTask<bool>([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)), clock, step, maxSteps);
}
