#pragma once

#include <QProcess>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

// Awaiting a QProcess without blocking the event loop. QCoro's own process wrappers wait for
// "started" alone, so a program that cannot be started holds its caller for their full
// time-out; these also wake on the failure. Coroutines resume from the event loop, never
// inside one of the process's own signals, so the caller may destroy the process at once.
namespace ProcessWait {

// Starts the process; true once it runs, false when it cannot be started.
QCoro::Task<bool> start(QProcess &process);

// Waits until the process has ended or the limit has passed; true when it ended.
// The limit runs on Clock::current().
QCoro::Task<bool> finished(QProcess &process, std::chrono::milliseconds limit);

// Kills the process and lets it go without waiting: the object is deleted once the process
// has ended (or with the application), so no caller blocks the event loop on an exit.
void killAndRelease(std::unique_ptr<QProcess> process);

} // namespace ProcessWait
