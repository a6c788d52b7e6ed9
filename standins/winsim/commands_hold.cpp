// Holds a command line until the test releases it, so a test can keep a step of the client
// in flight for as long as it needs (see machine.h "holds").
#include "commands.h"
#include "machine.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

void waitWhileHeld(const Invocation &call) {
    const QString line = call.tool + QLatin1Char(' ') + call.args.join(QLatin1Char(' '));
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
    });
    while (!QFileInfo::exists(release))
        QThread::msleep(10);
}
