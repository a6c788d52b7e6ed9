#pragma once

#include <QString>
#include <QCoro/QCoroTask>

// Starts work that nobody awaits. Any exception it raises is caught and logged under the
// given label, so nothing ever crosses the event loop.
void spawn(QCoro::Task<> task, const QString &label);
