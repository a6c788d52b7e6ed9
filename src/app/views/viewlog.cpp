/*
 * Gives every engine the one ViewLog, kept by C++, and passes each line to logLine.
 */
#include "viewlog.h"

#include "app/core/logger.h"

#include <QQmlEngine>

ViewLog *ViewLog::create(QQmlEngine *, QJSEngine *) {
    static ViewLog *log = new ViewLog;
    QQmlEngine::setObjectOwnership(log, QQmlEngine::CppOwnership);
    return log;
}

void ViewLog::line(const QString &text) { logLine(text); }
