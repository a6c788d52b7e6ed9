// Holds a command line until the test releases it, so a test can keep a step of the client
// in flight for as long as it needs (see machine.h "holds").
#include "commands.h"
#include "machine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

void waitWhileHeld(const Invocation &call) {
    const QString line = call.line();
    QString release;
    for (const QJsonValue &hold : Machine::read().value("holds").toArray())
        if (line.startsWith(hold.toObject().value("line").toString()) && !QFileInfo::exists(hold.toObject().value("release").toString()))
            release = hold.toObject().value("release").toString();
    if (release.isEmpty())
        return;
    Machine::update([&](QJsonObject &state) {
        QJsonArray held = state.value("held").toArray();
        held.append(line);
        state.insert("held", held);
        // So a test can end the held command as well, as if it had never started.
        QJsonArray pids = state.value("held_pids").toArray();
        pids.append(QCoreApplication::applicationPid());
        state.insert("held_pids", pids);
    });
    while (!QFileInfo::exists(release))
        QThread::msleep(10);
}
