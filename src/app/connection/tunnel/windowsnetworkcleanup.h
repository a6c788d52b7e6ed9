#pragma once

#include <QString>
#include <QCoro/QCoroTask>

// The first step of start-up: when the registry record of a run that did not end cleanly
// says routes were changed, deletes the half-default routes (and the host route to the
// recorded server), puts Wi-Fi and Ethernet DNS back as the record says (DHCP when it says
// nothing, as it is when it says unchanged), removes the firewall rules of older versions and
// marks the record as handled.
class WindowsNetworkCleanup {
public:
    WindowsNetworkCleanup() = delete;

    // Never raises.
    static QCoro::Task<> cleanupOrphanedRoutes();
};
