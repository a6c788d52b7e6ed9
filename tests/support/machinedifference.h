#pragma once

#include <QJsonObject>
#include <QStringList>

// The simulated machine compared as a user would read it (both states as comparableMachine
// gives them): one phrase a difference, "route 0.0.0.0/128.0.0.0 via 172.19.0.1 left",
// "Ethernet's DNS is 1.1.1.1 instead of 192.168.1.53, 9.9.9.9". Empty when they are equal.
QStringList machineDifference(const QJsonObject &before, const QJsonObject &after);

// What is left on the machine (after) against its first state (before) that the client's
// records do not name, so that no later start would put it back: a route, an interface's
// DNS, a firewall rule or profile. killSwitchRecorded: the kill switch's state file exists.
QStringList unrecordedLeftovers(const QJsonObject &before, const QJsonObject &after, bool killSwitchRecorded);
