#pragma once

#include "app/connection/vpncontroller.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/appconstants.h"
#include "app/core/appviews.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "support/fakevpnenvironment.h"
#include "support/recordingviews.h"

#include <memory>

// VpnController over a fake environment: fake commands that find the tunnel adapter up while
// the fake tunnel reports connected and none otherwise,
// folders in root, a manual clock, recording views and every feature flag off, all installed
// while the world lives.
struct VpnControllerWorld {
    FixedFolders folders;
    FakeCommandRunner runner;
    ManualClock clock;
    RecordingViews views;
    FakeVpnEnvironment *env = new FakeVpnEnvironment; // owned by vpn
    std::unique_ptr<VpnController> vpn;

    explicit VpnControllerWorld(const QString &root) : folders(root) {
        Logger::instance().setConsoleEnabled(false);
        Clock::setCurrent(&clock);
        answerAdapterQueries(runner, env->tunnelFake);
        Platform::setCommands(&runner);
        Platform::setFolders(&folders);
        AppViews::setCurrent(&views);
        AppConstants::loadFromText("ENABLE_ADS_BASED_VPN_ACCESS=false\nENABLE_COIN_SYSTEM=false\nENABLE_FREE_VPN_SESSIONS=false\n");
        vpn = std::make_unique<VpnController>(std::unique_ptr<VpnEnvironment>(env));
    }
    ~VpnControllerWorld() {
        vpn.reset();
        AppViews::setCurrent(nullptr);
        Platform::setCommands(nullptr);
        Platform::setFolders(nullptr);
        Clock::setCurrent(nullptr);
        AppConstants::resetForTests();
    }
    VpnControllerWorld(const VpnControllerWorld &) = delete;
    VpnControllerWorld &operator=(const VpnControllerWorld &) = delete;
};
