#pragma once

#include "firewallpolicy.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// The firewall as a fresh read shows it, in a form that does not change with the system's
// language: a "Name=Action" line for every profile (the actions' fixed names), then a
// "Rule=<name>" line for each rule whose name has the client's prefix. What a restore has
// put back is what this read shows, never what the restoring tools printed or returned.
class FirewallReadBack {
public:
    struct Reading {
        OutboundPolicy profiles; // every profile
        QStringList prefixedRules;
    };

    static QString script();
    // None unless the output names every profile.
    static std::optional<Reading> parse(const QString &output);
    // None when the read fails, answers nothing or leaves out a profile.
    static QCoro::Task<std::optional<Reading>> read();

    // True when the read shows each profile at its action in expected (which names every
    // profile) and no rule of the prefix left. Logs what is not back.
    static QCoro::Task<bool> showsBack(OutboundPolicy expected);
};
