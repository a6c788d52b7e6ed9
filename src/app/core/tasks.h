#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

// Starts work that nobody awaits. Any exception it raises is caught and logged under the
// given label, so nothing ever crosses the event loop.
void spawn(QCoro::Task<> task, const QString &label);

// spawn, then done once the task has ended (failed or not), unless context is gone by then:
// how a view hears that the work it started is over.
void spawn(QCoro::Task<> task, const QString &label, QObject *context, std::function<void()> done);
