#pragma once

#include "app/core/clock.h"
#include "app/services/httpclient.h"
#include "platform/qprocesscommandrunner.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

// Runs the event loop until done; virtual time advances only while no command of the real
// runner and no request is in flight and more than pendingBesides delays are pending (the
// connection limit, say). A command's or request's real duration, long on a loaded machine,
// so never counts as virtual time.
template <class Done> bool driveWhileIdle(ManualClock &clock, Done done, int pendingBesides = 0) {
    for (QDeadlineTimer limit(60000); !limit.hasExpired() && !done();) {
        QTest::qWait(5);
        if (QProcessCommandRunner::commandsInFlight() == 0 && HttpClient::requestsInFlight() == 0 &&
            clock.pendingCount() > pendingBesides)
            clock.advance(milliseconds(100));
    }
    return done();
}

// The simulated machine as a user would compare it: what the tools answered or held is left
// out, and an empty list of processes equals none.
inline QJsonObject comparableMachine(QJsonObject state) {
    state.remove("log");
    state.remove("held");
    if (state.value("processes").toArray().isEmpty())
        state.remove("processes");
    return state;
}
