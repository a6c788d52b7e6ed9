/*
 * Implements the time seam: a registry of live clocks, a system clock on single-shot QTimers, a
 * manual clock that runs queued callbacks only when advanced, and a Timer that re-arms through the
 * clock current at its start.
 */
#include "clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <algorithm>
#include <coroutine>
#include <set>

namespace {
Clock *g_clock = nullptr;

// Each clock joins this set in its constructor and leaves it in its destructor; isAlive answers
// from the set.
std::set<const Clock *> &liveClocks() {
    static std::set<const Clock *> clocks;
    return clocks;
}

struct SleepAwaiter {
    Clock &clock;
    milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        clock.schedule(delay, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
} // namespace

Clock::Clock() { liveClocks().insert(this); }

Clock::~Clock() { liveClocks().erase(this); }

bool Clock::isAlive(const Clock *clock) { return liveClocks().count(clock) > 0; }

Clock &Clock::current() {
    static SystemClock systemClock;
    return g_clock ? *g_clock : systemClock;
}

void Clock::setCurrent(Clock *clock) { g_clock = clock; }

QCoro::Task<> Clock::sleep(milliseconds delay) { co_await SleepAwaiter{*this, delay}; }

quint64 SystemClock::schedule(milliseconds delay, QObject *context, std::function<void()> callback) {
    const quint64 id = ++_nextId;
    // A context parents the timer, so destroying the context deletes the timer and the destroyed
    // hook drops its id; otherwise _owner parents it.
    auto *timer = new QTimer(context ? context : &_owner);
    timer->setSingleShot(true);
    _timers[id] = timer;
    QObject::connect(timer, &QObject::destroyed, &_owner, [this, id] { _timers.erase(id); });
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, callback = std::move(callback)] {
        _timers.erase(id);
        timer->deleteLater();
        callback();
    });
    // Negative delays are clamped to zero.
    timer->start(std::max<milliseconds>(delay, milliseconds(0)));
    return id;
}

void SystemClock::cancel(quint64 id) {
    auto it = _timers.find(id);
    if (it == _timers.end())
        return;
    QTimer *timer = it->second;
    _timers.erase(it);
    timer->stop();
    timer->deleteLater();
}

ManualClock::ManualClock(QDateTime start) : _start(std::move(start)) {}

ManualClock::~ManualClock() {
    // Uninstalls itself so that Clock::current() cannot return this clock once it is destroyed.
    if (&Clock::current() == this)
        Clock::setCurrent(nullptr);
}

quint64 ManualClock::schedule(milliseconds delay, QObject *context, std::function<void()> callback) {
    const qint64 ms = std::max<qint64>(delay.count(), 0);
    _requested.push_back(ms);
    const quint64 id = ++_nextId;
    _events.push_back(Event{_elapsed + ms, id, context, context != nullptr, std::move(callback)});
    return id;
}

void ManualClock::cancel(quint64 id) {
    std::erase_if(_events, [id](const Event &event) { return event.id == id; });
}

void ManualClock::settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ManualClock::advance(milliseconds delay) {
    const qint64 target = _elapsed + std::max<qint64>(delay.count(), 0);
    settle();
    for (;;) {
        auto next = std::min_element(_events.begin(), _events.end(), [](const Event &a, const Event &b) {
            // Earliest due time first; equal due times run in scheduling order. E.g. with events
            // due at 500 and 1500, advance(1000) runs the first with now() at 500, keeps the
            // second, and leaves elapsed at 1000.
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        if (next == _events.end() || next->due > target)
            break;
        Event event = std::move(*next);
        _events.erase(next);
        // Time moves to the event before its callback runs, so now() inside it reads the due time;
        // events the callback schedules within target run in this same advance.
        _elapsed = event.due;
        if (!event.hasContext || event.context)
            event.callback();
        settle();
    }
    _elapsed = target;
}

void Timer::start(milliseconds interval) {
    stop();
    _interval = interval;
    _clock = &Clock::current();
    arm();
}

void Timer::arm() {
    _id = _clock->schedule(_interval, this, [this] {
        // Clearing the id first leaves a fired single-shot timer inactive; a periodic one re-arms
        // before emitting, so a slot that calls stop() cancels the new schedule.
        _id = 0;
        if (!_singleShot)
            arm();
        emit timeout();
    });
}

void Timer::stop() {
    // A clock destroyed since start has nothing left to cancel.
    if (_id && Clock::isAlive(_clock))
        _clock->cancel(_id);
    _id = 0;
}
