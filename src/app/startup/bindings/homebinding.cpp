/*
 * Registers lazy factories for ConnectionTrackingService (with the true flag), VpnController and
 * NetworkController. It then runs each screenControllers entry in order. The SliderController
 * entry uses ensure, so an existing SliderController is kept and only a missing one is built.
 */
#include "homebinding.h"

#include "app/networkinfo/networkcontroller.h"
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/startup/wiring/coreservices.h"

void HomeBinding::dependencies() {
    ServiceLocator &locator = ServiceLocator::instance();
    locator.lazyPut<ConnectionTrackingService>(&CoreServices::makeConnectionTracking, true);
    locator.lazyPut<VpnController>(&CoreServices::makeVpnController);
    locator.lazyPut<NetworkController>(&CoreServices::makeNetworkController);
    for (const auto &registration : screenControllers())
        registration();
}

// Returns a mutable reference to one static vector, so entries appended by callers also run on
// every later dependencies call.
std::vector<std::function<void()>> &HomeBinding::screenControllers() {
    static std::vector<std::function<void()>> registrations = {
        [] { ServiceLocator::instance().ensure<SliderController>([] { return new SliderController; }); },
    };
    return registrations;
}
