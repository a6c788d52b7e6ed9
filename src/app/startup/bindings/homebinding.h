#pragma once

#include <functional>
#include <vector>

// Prepares "/home" and the screens opened from it: factories for ConnectionTrackingService
// (rebuilt on demand), VpnController and NetworkController, then the home screen's own
// controllers, built and registered at once unless registered already.
class HomeBinding {
public:
    HomeBinding() = delete;
    static void dependencies();

    // The registrations of the home screen's own controllers, run in order after the
    // factories; each checks before it builds.
    static std::vector<std::function<void()>> &screenControllers();
};
