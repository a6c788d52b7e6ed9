#pragma once

#include "app/connection/vpnserver.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class ConnectionTrackingService;
class DeviceIdService;
class VpnController;
class WindowsTunController;

// One run of the client's connection engine on the simulated machine, through the service
// locator as the client registers it: start() takes the steps of the client's start that
// touch the machine in their order (the network clean-up, the kill switch's recovery, the
// tunnel controller, connection tracking, then VpnController, whose start-up adopts a tunnel
// left up); quit() ends it as the client's ending does (the machine put back, each step
// bounded), then closes what start() registered, as the end of the process does.
class ClientRun {
public:
    ClientRun(DeviceIdService *deviceIds, std::optional<VpnServer> server, bool killSwitch);
    ~ClientRun();
    ClientRun(const ClientRun &) = delete;
    ClientRun &operator=(const ClientRun &) = delete;

    QCoro::Task<> start();
    QCoro::Task<> quit();

    VpnController *vpn() const { return _vpn; }
    WindowsTunController *tunnel() const { return _tunnel; }
    bool started() const { return _vpn != nullptr; }
    bool ended() const { return _ended; }
    // The backend session was still open when the client ended: the backend ends it once
    // its heartbeats stop.
    bool endedWithSession() const { return _endedWithSession; }

private:
    void close();

    DeviceIdService *_deviceIds;
    std::optional<VpnServer> _server;
    bool _killSwitch;
    QPointer<VpnController> _vpn;
    QPointer<WindowsTunController> _tunnel;
    QPointer<ConnectionTrackingService> _tracking;
    bool _ended = false;
    bool _endedWithSession = false;
};
