/*
 * Runs coroutines that nobody awaits. guarded wraps a task so any exception is logged under its
 * label instead of escaping, and every public function starts such a wrapper. finishWithin races
 * the wrapped task against a clock timer through a shared Race: the first decision wins and
 * resumes the awaiting coroutine exactly once.
 */
#include "tasks.h"

#include "apperror.h"
#include "clock.h"
#include "logger.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString label) {
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ %1 failed: %2").arg(label, errorText(error)));
    } catch (...) {
        logLine(QStringLiteral("❌ %1 failed: unknown error").arg(label));
    }
}

// The QPointer becomes null if context is destroyed while the task runs, and done is then skipped.
QCoro::Task<> guardedThen(QCoro::Task<> task, QString label, QPointer<QObject> context, std::function<void()> done) {
    QCoro::Task<> running = guarded(std::move(task), label);
    co_await std::move(running);
    if (context)
        done();
}
// Whoever comes first, the task's end or the limit, decides; the waiter resumes once.
struct Race {
    std::optional<bool> finished;
    std::coroutine_handle<> waiter;

    // Later calls are ignored; e.g. a timer that fires after the task has already decided true
    // changes nothing. The waiter is cleared before it is resumed, so a reentrant decide cannot
    // resume it twice.
    void decide(bool value) {
        if (finished)
            return;
        finished = value;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
    auto decision() {
        struct Awaiter {
            Race &race;
            bool await_ready() const noexcept { return race.finished.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { race.waiter = handle; }
            bool await_resume() const { return *race.finished; }
        };
        return Awaiter{*this};
    }
};

QCoro::Task<> runThenDecide(QCoro::Task<> task, QString label, std::shared_ptr<Race> race) {
    QCoro::Task<> running = guarded(std::move(task), label);
    co_await std::move(running);
    race->decide(true);
}
} // namespace

void spawn(QCoro::Task<> task, const QString &label) { guarded(std::move(task), label); }

void spawn(QCoro::Task<> task, const QString &label, QObject *context, std::function<void()> done) {
    guardedThen(std::move(task), label, QPointer<QObject>(context), std::move(done));
}

// The Race is shared by the timer callback and the runner, so it lives until the last of them lets
// go. The timer is cancelled only when the task won and the clock still exists.
QCoro::Task<bool> finishWithin(QCoro::Task<> task, std::chrono::milliseconds limit, const QString &label) {
    auto race = std::make_shared<Race>();
    Clock &clock = Clock::current();
    const quint64 timer = clock.schedule(limit, nullptr, [race] { race->decide(false); });
    runThenDecide(std::move(task), label, race);
    const bool finished = co_await race->decision();
    if (finished && Clock::isAlive(&clock))
        clock.cancel(timer);
    co_return finished;
}
