/*
 * Awaiters that suspend a coroutine until a QProcess signal fires or, for finished(), a time limit
 * passes. A subclass connects its wake-ups in arm() when the coroutine suspends. The first wake-up
 * to fire disconnects them all, cancels any pending limit and posts the resume as a queued call on
 * the application object. start() and finished() build an awaiter only when the process is not
 * already in the state they wait for, and then return the state it reached.
 */
#include "processwait.h"

#include "app/core/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <utility>
#include <vector>

namespace {

// Suspends until one of its wake-ups fires, then resumes from the event loop.
class Wake {
public:
    explicit Wake(QProcess &process) : _process(process) {}
    // Disarming here drops connections whose lambdas capture this, so no signal can reach an
    // awaiter that no longer exists.
    virtual ~Wake() { disarm(); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        _handle = handle;
        arm();
    }
    void await_resume() const noexcept {}

protected:
    virtual void arm() = 0;
    void wake() {
        // Only the first wake-up resumes, because the exchange below empties _handle; a second
        // signal, or the limit firing in the same turn, returns here.
        if (!_handle)
            return;
        disarm();
        // Resuming from the event loop rather than inside the signal lets the coroutine destroy
        // the process without unwinding through QProcess's own emission.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle = std::exchange(_handle, {})] { handle.resume(); },
                                  Qt::QueuedConnection);
    }
    void disarm() {
        for (const auto &connection : _connections)
            QObject::disconnect(connection);
        _connections.clear();
        // Cancelled on the clock it was scheduled on: the current one may have been swapped since.
        if (_scheduled && Clock::isAlive(_clock))
            _clock->cancel(_scheduled);
        _scheduled = 0;
    }

    QProcess &_process;
    std::vector<QMetaObject::Connection> _connections;
    Clock *_clock = nullptr;
    quint64 _scheduled = 0;

private:
    std::coroutine_handle<> _handle;
};

class StartedOrFailed : public Wake {
public:
    using Wake::Wake;

private:
    void arm() override {
        _connections.push_back(QObject::connect(&_process, &QProcess::started, [this] { wake(); }));
        _connections.push_back(QObject::connect(&_process, &QProcess::errorOccurred, [this] { wake(); }));
    }
};

class FinishedOrLimit : public Wake {
public:
    FinishedOrLimit(QProcess &process, std::chrono::milliseconds limit) : Wake(process), _limit(limit) {}

private:
    void arm() override {
        _connections.push_back(QObject::connect(&_process, &QProcess::finished, [this] { wake(); }));
        _clock = &Clock::current();
        // _scheduled is cleared before waking because the entry has already run, so disarm() does
        // not try to cancel it.
        _scheduled = _clock->schedule(_limit, nullptr, [this] {
            _scheduled = 0;
            wake();
        });
    }
    std::chrono::milliseconds _limit;
};

} // namespace

namespace ProcessWait {

QCoro::Task<bool> start(QProcess &process) {
    process.start();
    // Named awaiters: GCC 12 destroys some temporaries of a co_await expression twice.
    if (process.state() == QProcess::Starting) {
        StartedOrFailed started(process);
        co_await started;
    }
    co_return process.state() == QProcess::Running;
}

QCoro::Task<bool> finished(QProcess &process, std::chrono::milliseconds limit) {
    if (process.state() != QProcess::NotRunning) {
        FinishedOrLimit ended(process, limit);
        co_await ended;
    }
    co_return process.state() == QProcess::NotRunning;
}

void killAndRelease(std::unique_ptr<QProcess> process) {
    if (!process)
        return;
    process->disconnect();
    // A process that has already ended is deleted along with the unique_ptr when this returns.
    if (process->state() == QProcess::NotRunning)
        return;
    process->kill();
    QProcess *raw = process.release();
    // With the application as parent, the object is deleted with the application at the latest,
    // even if neither signal below ever arrives.
    raw->setParent(QCoreApplication::instance());
    QObject::connect(raw, &QProcess::finished, raw, &QObject::deleteLater);
    // Deletes the object here only when the process failed to start or has stopped; otherwise
    // finished deletes it.
    QObject::connect(raw, &QProcess::errorOccurred, raw, [raw](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || raw->state() == QProcess::NotRunning)
            raw->deleteLater();
    });
}

} // namespace ProcessWait
