#pragma once

#include "platform/commandrunner.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The little of a machine the tunnel's reads look at, kept from the commands a FakeCommandRunner
// is asked: the routes `route add`/`delete` change (and `route print` lists, with a default
// route), each interface's DNS (`netsh ... set/add dns`, the DNS read), and the registry record
// (its write, its read, the clean-up's clear). So that a restore reads back what it did.
class FakeNetwork {
public:
    FakeNetwork();

    // The answer for a command of those; none for any other.
    std::optional<CommandResult> answer(const QString &tool, const QStringList &arguments);

    void addRoute(const QString &destination, const QString &mask, const QString &gateway);
    void setDns(const QString &interfaceName, const QStringList &servers); // none: DHCP
    void removeInterface(const QString &interfaceName);
    // The record's values as the registry holds them.
    void setRecord(int routesModified, const QString &serverIp, int killSwitchActive, const QString &originalDns);
    bool hasRoute(const QString &destination, const QString &mask) const;
    QStringList dns(const QString &interfaceName) const;
    QString recordValue(const QString &name) const { return _record.value(name); }

private:
    QString routePrint() const;

    QSet<QString> _routes; // "destination/mask/gateway"
    QMap<QString, QStringList> _dns;
    QMap<QString, QString> _record;
};
