#pragma once

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "support/hanglimit.h"

#include <QObject>
#include <QStringList>

class QQmlEngine;

// What every QML test reaches as the singleton Harness (import HalvoVPN.Testing): the manual
// clock, the captured log and a fresh window state. Any warning while a test function runs
// fails it (TestCase.ignoreWarning still lets an expected one through).
class Harness : public QObject {
    Q_OBJECT
    Q_PROPERTY(double elapsedMs READ elapsedMs NOTIFY clockMoved)
    // The time-out of every wait on real work (a transition, a load, a frame).
    Q_PROPERTY(int hangLimitMs READ hangLimitMs CONSTANT)

public:
    static Harness *instance();
    // Installs the clock and, once the test window is up, arms every test function of its
    // test cases to fail on any warning.
    void attach(QQmlEngine *engine);

    double elapsedMs() const { return double(_clock.elapsedMs()); }
    int hangLimitMs() const { return kHangLimitMs; }
    ManualClock &clock() { return _clock; }

    // Moves virtual time on, running what falls due.
    Q_INVOKABLE void advance(int ms);
    // No notices, dialogs, routes or registrations; an empty log.
    Q_INVOKABLE void reset();
    Q_INVOKABLE bool logged(const QString &text) const { return _log.contains(text); }
    Q_INVOKABLE QStringList logLines() const { return _log.lines(); }

signals:
    void clockMoved();

private slots:
    void failOnAnyWarning();

private:
    Harness() = default;
    void armTestCases();

    ManualClock _clock;
    LogCapture _log;
};
