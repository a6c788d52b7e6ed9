/*
 * Registers the home screen's dependencies: connection tracking and the VPN and network
 * controllers by their CoreServices factories, then each screen controller in the shared list.
 */
#include "homebinding.h"

#include "app/controllers/networkcontroller.h"
#include "app/controllers/slidercontroller.h"
#include "app/controllers/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "app/services/connectiontrackingservice.h"
#include "app/startup/coreservices.h"

void HomeBinding::dependencies() {
    ServiceLocator &locator = ServiceLocator::instance();
    locator.lazyPut<ConnectionTrackingService>(&CoreServices::makeConnectionTracking, true);
    locator.lazyPut<VpnController>(&CoreServices::makeVpnController);
    locator.lazyPut<NetworkController>(&CoreServices::makeNetworkController);
    // Screen controllers are registered after the core entries, in list order.
    for (const auto &registration : screenControllers())
        registration();
}

// A function-local static, so the list is built once and every call returns the same vector; each
// entry calls ensure for its controller.
std::vector<std::function<void()>> &HomeBinding::screenControllers() {
    static std::vector<std::function<void()>> registrations = {
        [] { ServiceLocator::instance().ensure<SliderController>([] { return new SliderController; }); },
    };
    return registrations;
}
