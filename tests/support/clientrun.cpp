/*
 * Brings the client's connection engine up for a test by running the machine clean-up and then
 * registering the tunnel controller, an ApiService, connection tracking and a VpnController in the
 * service locator. quit() puts the machine back before unregistering them; close() only
 * unregisters. Both set _ended, which stops a second quit() and the rest of a start() that quit()
 * overtook. The destructor closes a run that was never ended.
 */
#include "clientrun.h"

#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/connection/clientending.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/servicelocator.h"
#include "app/startup/wiring/locatorvpnenvironment.h"
#include "support/clientstart.h"
#include "support/fakevpnenvironment.h"


ClientRun::ClientRun(DeviceIdService *deviceIds, std::optional<VpnServer> server, bool killSwitch)
    : _deviceIds(deviceIds), _server(std::move(server)), _killSwitch(killSwitch) {}

ClientRun::~ClientRun() {
    if (!_ended)
        close();
}

QCoro::Task<> ClientRun::start() {
    co_await cleanUpAtStart();
    if (_ended)
        co_return; // quit while the clean-up ran: the rest of the start never comes
    ServiceLocator &locator = ServiceLocator::instance();
    _tunnel = locator.put<WindowsTunController>(new WindowsTunController);
    locator.put<ApiService>(new ApiService);
    _tracking = locator.put<ConnectionTrackingService>(new ConnectionTrackingService(_deviceIds));
    // The selection holds the server given to the run, or none, for the controller's environment
    // to read.
    auto selection = std::make_unique<HeldServerSelection>();
    selection->server = _server;
    auto *vpn = new VpnController(std::make_unique<LocatorVpnEnvironment>(std::move(selection)));
    vpn->setKillSwitchEnabled(_killSwitch);
    _vpn = locator.put<VpnController>(vpn);
}

QCoro::Task<> ClientRun::quit() {
    if (_ended)
        co_return;
    // Set before the await, so a second quit(), or start() resuming after its clean-up, sees the
    // run as ended while the machine is put back.
    _ended = true;
    co_await ClientEnding::leaveMachineAsFound();
    // Read before close() unregisters the tracking service; a run that never started has a null
    // _tracking and records false.
    _endedWithSession = _tracking && _tracking->hasActiveSession();
    close();
}

void ClientRun::close() {
    _ended = true;
    ServiceLocator &locator = ServiceLocator::instance();
    // Removed in the reverse of the order start() registered them.
    locator.remove<VpnController>();
    locator.remove<ConnectionTrackingService>();
    locator.remove<ApiService>();
    locator.remove<WindowsTunController>();
}
