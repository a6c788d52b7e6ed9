#pragma once

#include "app/core/clock.h"
#include "support/hanglimit.h"
#include "support/inflight.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <optional>

// Runs the event loop until done; virtual time advances in steps only while nothing is in
// flight (commands, requests, store-thread jobs) and more than pendingBesides delays are
// pending (the connection limit, say; -1 lets time run with nothing pending).
template <class Done>
bool driveWhileIdle(ManualClock &clock, Done done, int pendingBesides = 0, milliseconds step = milliseconds(100)) {
    for (QDeadlineTimer limit(kHangLimitMs); !limit.hasExpired() && !done();) {
        QTest::qWait(5);
        if (nothingInFlight() && clock.pendingCount() > pendingBesides)
            clock.advance(step);
    }
    return done();
}

// Runs a task to its end under driveWhileIdle: its result, or none when it did not end in time.
template <class T>
std::optional<T> runWhileIdle(ManualClock &clock, QCoro::Task<T> task, int pendingBesides = 0,
                              milliseconds step = milliseconds(100)) {
    std::optional<T> result;
    [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<> { out = co_await std::move(t); }(std::move(task), result);
    driveWhileIdle(clock, [&] { return result.has_value(); }, pendingBesides, step);
    return result;
}

// The same for a task without a result: true when it ended in time.
inline bool runWhileIdle(ManualClock &clock, QCoro::Task<> task, int pendingBesides = 0,
                         milliseconds step = milliseconds(100)) {
    bool done = false;
    [](QCoro::Task<> t, bool &out) -> QCoro::Task<> {
        co_await std::move(t);
        out = true;
    }(std::move(task), done);
    return driveWhileIdle(clock, [&] { return done; }, pendingBesides, step);
}

// The simulated machine as a user would compare it: what the tools answered or held is left
// out, and an empty list of processes equals none.
inline QJsonObject comparableMachine(QJsonObject state) {
    state.remove("log");
    state.remove("held");
    state.remove("held_pids");
    if (state.value("processes").toArray().isEmpty())
        state.remove("processes");
    return state;
}
