/*
 * Backs the QML singleton SettingsWorld. startVpn puts a new VpnController, built over a fake
 * environment, into the service locator with the status and kill-switch setting asked for.
 * setStatus changes the status of whichever controller is registered at the time. The fake tools
 * and folders are set up on the first startVpn call and kept for the rest of the run.
 */
#include "settingsworld.h"

#include "app/connection/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "qmltestsetup.h"
#include "support/fakecommandrunner.h"
#include "support/fakevpnenvironment.h"

#include <QQmlEngine>
#include <QTemporaryDir>

namespace {
// Tools that answer every command, in a folder of their own.
struct FakeMachine {
    QTemporaryDir root;
    // Declared after root, so the fixed folders are built from the temporary folder's path once
    // that folder exists.
    FixedFolders folders{root.path()};
    FakeCommandRunner commands;
    FakeMachine() {
        Platform::setCommands(&commands);
        Platform::setFolders(&folders);
    }
};
} // namespace

SettingsWorld *SettingsWorld::instance() {
    static SettingsWorld *world = new SettingsWorld;
    return world;
}

void SettingsWorld::startVpn(int status, bool killSwitch) {
    // Static, so the temporary folder and the fake command runner outlive every controller built
    // on them. Platform is pointed at them once, on the first call.
    static FakeMachine machine;
    auto *vpn = ServiceLocator::instance().put<VpnController>(new VpnController(std::make_unique<FakeVpnEnvironment>()));
    vpn->setStatus(VpnStatus(status));
    vpn->setKillSwitchEnabled(killSwitch);
}

void SettingsWorld::setStatus(int status) {
    // When tryFind gives null, with no controller registered yet, nothing changes.
    if (auto *vpn = ServiceLocator::instance().tryFind<VpnController>())
        vpn->setStatus(VpnStatus(status));
}

HALVO_QML_TEST_SETUP(registerSettingsWorld) {
    qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "SettingsWorld", SettingsWorld::instance());
}
