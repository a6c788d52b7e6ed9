#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

// Starts work that nobody awaits. Any exception it raises is caught and logged under the
// given label, so nothing ever crosses the event loop.
void spawn(QCoro::Task<> task, const QString &label);

// spawn, then done once the task has ended (failed or not), unless context is gone by then:
// how a view hears that the work it started is over.
void spawn(QCoro::Task<> task, const QString &label, QObject *context, std::function<void()> done);

// Awaits task for at most limit on the clock seam: true when it ended in time. A task still
// running at the limit goes on without anyone waiting for it; its failure is logged under label.
QCoro::Task<bool> finishWithin(QCoro::Task<> task, std::chrono::milliseconds limit, const QString &label);
