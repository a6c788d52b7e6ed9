#pragma once

#include "app/connection/killswitch/windowskillswitch.h"
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "app/connection/tunnel/windowstuncontroller.h"

#include <QCoro/QCoroTask>

// The first steps of the client's start, before any service: the network clean-up, then the
// kill switch's recovery.
inline QCoro::Task<> cleanUpAtStart() {
    co_await WindowsNetworkCleanup::cleanupOrphanedRoutes();
    co_await WindowsKillSwitch::recoverAtStartup();
}

// The start of the client as far as it touches the machine, in its order: the clean-up,
// then the tunnel controller's own check.
inline QCoro::Task<> startClientOnMachine() {
    co_await cleanUpAtStart();
    WindowsTunController tun;
    co_await tun.initializeTunService();
}
