#pragma once

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/connection/tunnel/tunscripts.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientfolders.h"
#include "support/simulatedmachine.h"

#include <QTemporaryDir>
#include <memory>

// The tunnel's registry record as any earlier clean run leaves it.
inline void leaveCleanTunnelRecord(SimulatedMachine &machine) {
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"), QStringLiteral("DWORD"), 0);
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("ServerIP"), QStringLiteral("String"), QString());
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("KillSwitchActive"), QStringLiteral("DWORD"), 0);
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("OriginalDns"), QStringLiteral("String"), QString());
}

// What an earlier connection to server left, with its record: the half-default routes, the
// host route to its server, 1.1.1.1 on both interfaces, and the record naming all of it with
// the interfaces' DNS as they were.
inline void leaveEarlierConnection(SimulatedMachine &machine, const QString &server) {
    DnsSettings saved;
    for (const QString &name : TunDns::interfaces) {
        const QJsonValue dns = machine.dns(name);
        saved << InterfaceDns{name, dns.isArray() ? dns.toVariant().toStringList() : QStringList()};
        machine.setDns(name, {QStringLiteral("1.1.1.1")});
    }
    machine.addRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
    machine.addRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
    machine.addRoute(server, QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.1"));
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"), QStringLiteral("DWORD"), 1);
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("ServerIP"), QStringLiteral("String"), server);
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("KillSwitchActive"), QStringLiteral("DWORD"), 1);
    machine.setRegistryValue(TunScripts::registryKey, QStringLiteral("OriginalDns"), QStringLiteral("String"),
                             TunDns::record(saved));
}

// The client on the simulated machine: the machine with the tunnel's registry record as any
// earlier clean run leaves it, client folders holding the stand-in sing-box and driver, and a
// manual clock, all installed for the test's lifetime.
struct SimulatedClient {
    SimulatedMachine machine;
    QTemporaryDir root;
    FixedFolders folders{root.path()};
    ManualClock clock;

    SimulatedClient() {
        Logger::instance().setConsoleEnabled(false);
        leaveCleanTunnelRecord(machine);
        ClientFolders::placeStandinComponents(folders);
        Platform::setFolders(&folders);
        Clock::setCurrent(&clock);
    }
    ~SimulatedClient() {
        Platform::setFolders(nullptr);
        Clock::setCurrent(nullptr);
    }
    SimulatedClient(const SimulatedClient &) = delete;
    SimulatedClient &operator=(const SimulatedClient &) = delete;
};

// The client's side of a crash test, in a process of its own: its folders under the test's
// root and a manual clock, installed for the process's lifetime. The test kills it hard.
struct ChildClient {
    FixedFolders folders;
    ManualClock clock;

    explicit ChildClient(const QString &root) : folders(root) {
        Logger::instance().setConsoleEnabled(false);
        Platform::setFolders(&folders);
        Clock::setCurrent(&clock);
    }
    ChildClient(const ChildClient &) = delete;
    ChildClient &operator=(const ChildClient &) = delete;
};
