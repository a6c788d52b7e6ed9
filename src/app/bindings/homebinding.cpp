#include "homebinding.h"

#include "app/controllers/locatorvpnenvironment.h"
#include "app/controllers/networkcontroller.h"
#include "app/controllers/slidercontroller.h"
#include "app/controllers/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "app/services/connectiontrackingservice.h"
#include "app/services/httplookuptransport.h"

#include <memory>

void HomeBinding::dependencies() {
    ServiceLocator &locator = ServiceLocator::instance();
    locator.lazyPut<ConnectionTrackingService>([] { return new ConnectionTrackingService; }, true);
    locator.lazyPut<VpnController>([] { return new VpnController(std::make_unique<LocatorVpnEnvironment>()); });
    locator.lazyPut<NetworkController>([] { return new NetworkController(std::make_unique<HttpLookupTransport>()); });
    for (const auto &registration : screenControllers())
        registration();
}

std::vector<std::function<void()>> &HomeBinding::screenControllers() {
    static std::vector<std::function<void()>> registrations = {
        [] { ServiceLocator::instance().ensure<SliderController>([] { return new SliderController; }); },
    };
    return registrations;
}
