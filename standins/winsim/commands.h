#pragma once

#include "script.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct Invocation {
    QString tool;         // net, netsh, route, reg, powershell, taskkill
    QStringList args;     // as the program received them
    QString script;       // powershell only: the decoded -EncodedCommand (or the text after -Command)

    // "tool arg1 arg2 ...", a script standing in for its encoded form.
    QString line() const;
};

inline bool isPowerShell(const Invocation &call) { return call.tool == QLatin1String("powershell"); }

// What a PowerShell call's script captures of pattern (script.h); nullopt for any other call.
inline std::optional<QStringList> matchPowerShell(const Invocation &call, const QString &pattern) {
    return isPowerShell(call) ? matchScript(call.script, pattern) : std::nullopt;
}

struct Reply {
    int exitCode = 0;
    QString out;
    QString err;
};

// A handler answers the command lines it knows and returns nullopt for all others.
// It runs inside Machine::update, so it may read and change the state freely.
using Handler = std::function<std::optional<Reply>(QJsonObject &state, const Invocation &call)>;

// Registers a handler at program start; each commands_*.cpp file adds its own.
struct HandlerRegistration {
    HandlerRegistration(const char *name, Handler handler);
};

const std::vector<std::pair<QString, Handler>> &handlers();

// Blocks while a hold of the state matches the command line (see machine.h "holds").
void waitWhileHeld(const Invocation &call);
