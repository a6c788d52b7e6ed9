#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

using std::chrono::milliseconds;

// The one seam for time. Production code never touches QTimer or the wall clock directly:
// delays, timers and "now" all go through Clock::current(), which tests swap for a ManualClock.
class Clock {
public:
    Clock();
    virtual ~Clock();
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    // False once the clock is destroyed: a timer that outlives a test's clock then has
    // nothing left to cancel.
    static bool isAlive(const Clock *clock);

    virtual QDateTime now() const = 0;

    // Calls callback once after delay. The call is dropped when context (if given) is
    // destroyed first or when the returned id is cancelled.
    virtual quint64 schedule(milliseconds delay, QObject *context, std::function<void()> callback) = 0;
    virtual void cancel(quint64 id) = 0;

    QCoro::Task<> sleep(milliseconds delay);

    static Clock &current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setCurrent(Clock *clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    quint64 schedule(milliseconds delay, QObject *context, std::function<void()> callback) override;
    void cancel(quint64 id) override;

private:
    QObject _owner;
    std::map<quint64, QTimer *> _timers;
    quint64 _nextId = 0;
};

// Virtual time for tests: nothing fires until advance() moves the clock past it.
// Every requested delay is recorded, so a test can assert the waits a policy asked for.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return _start.addMSecs(_elapsed); }
    quint64 schedule(milliseconds delay, QObject *context, std::function<void()> callback) override;
    void cancel(quint64 id) override;

    // Runs everything due within delay, in time order, letting the event loop run between
    // callbacks so coroutines, processes and sockets make progress.
    void advance(milliseconds delay);
    // Lets pending events run without moving time.
    static void settle();

    qint64 elapsedMs() const { return _elapsed; }
    const std::vector<qint64> &requestedDelays() const { return _requested; }
    void clearRequestedDelays() { _requested.clear(); }
    int pendingCount() const { return int(_events.size()); }

private:
    struct Event {
        qint64 due;
        quint64 id;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> callback;
    };
    QDateTime _start;
    qint64 _elapsed = 0;
    quint64 _nextId = 0;
    std::vector<Event> _events;
    std::vector<qint64> _requested;
};

// A timer driven by Clock::current(); periodic unless made single-shot.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr) : QObject(parent) {}
    ~Timer() override { stop(); }

    void setSingleShot(bool singleShot) { _singleShot = singleShot; }
    void start(milliseconds interval);
    void stop();
    bool isActive() const { return _id != 0; }
    milliseconds interval() const { return _interval; }

signals:
    void timeout();

private:
    void arm();

    Clock *_clock = nullptr;
    quint64 _id = 0;
    milliseconds _interval{0};
    bool _singleShot = false;
};
