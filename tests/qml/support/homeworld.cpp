/*
 * Exposes one HomeScene at a time to QML. start() destroys any previous scene, then builds a new
 * one on Harness's manual clock with the given extra env text and fetch flag. Most invokables
 * forward to scene(), which stops the run with qFatal when no scene exists. requestCount and
 * connects return 0 instead. changed is emitted after start, stop and run so the connects property
 * is read again.
 */
#include "homeworld.h"

#include "app/connection/vpncontroller.h"
#include "app/core/appviews.h"
#include "support/harness.h"
#include "support/homescene.h"
#include "support/qmltestsetup.h"
#include "support/standinbackend.h"

#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"

#include <QQmlEngine>
#include <QTemporaryDir>

HomeWorld *HomeWorld::instance() {
    static HomeWorld *world = new HomeWorld;
    return world;
}

HomeWorld::~HomeWorld() = default;

// A route that shows the home screen builds the VPN controller on the way: every view test
// runs on scripted Windows tools (no adapter, administrator) and folders of its own, so none
// runs a real command or writes outside its temporary folder.
HALVO_QML_TEST_SETUP(registerHomeWorld) {
    // Statics live for the whole run, because Platform keeps pointers to the folders and the
    // runner.
    static QTemporaryDir root;
    static FixedFolders folders(root.path());
    static FakeCommandRunner runner;
    // Get-NetAdapter answers exit code 1, empty output and that error text, so the controller
    // finds no adapter.
    runner.on(QStringLiteral("Get-NetAdapter"), CommandResult{1, {}, QStringLiteral("No MSFT_NetAdapter objects found")});
    Platform::setFolders(&folders);
    Platform::setCommands(&runner);
    qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "HomeWorld", HomeWorld::instance());
}

HomeScene &HomeWorld::scene() {
    if (!_scene)
        qFatal("HomeWorld: start() first");
    return *_scene;
}

void HomeWorld::start(const QString &extraEnv, bool fetchAtStart) {
    // Destroying the old scene first means two scenes never exist at once; changed fires once here
    // and again below.
    stop();
    _scene = std::make_unique<HomeScene>(Harness::instance()->clock(), extraEnv.toUtf8(), fetchAtStart);
    emit changed();
}

void HomeWorld::stop() {
    _scene.reset();
    emit changed();
}

void HomeWorld::signInAs(const QString &username, const QVariantMap &changes) { scene().signInAs(username, changes); }
void HomeWorld::signInThroughBackend(const QString &username) { scene().signInThroughBackend(username); }
void HomeWorld::signOut() { scene().signOut(); }
void HomeWorld::setStatus(int status) { scene().setStatus(status); }
void HomeWorld::setKillSwitch(bool on) { scene().setKillSwitch(on); }
void HomeWorld::startFreeSession() { scene().startFreeSession(); }
void HomeWorld::answerDeviceLimit(const QVariantMap &data) { scene().answerDeviceLimit(data); }
void HomeWorld::answerActiveConnections(const QVariantList &connections) { scene().answerActiveConnections(connections); }
void HomeWorld::run(int ms, int stepMs) {
    scene().run(ms, stepMs);
    // Running time can change the connection count, so QML is told to reread connects.
    emit changed();
}
void HomeWorld::loadNetworkAndServers() { scene().loadNetworkAndServers(); }
void HomeWorld::failNext(const QString &path, int status, int times) { scene().backend().failNext(path, status, times); }
int HomeWorld::requestCount(const QString &path) const {
    // Reports 0 without a scene rather than stopping the run through scene().
    return _scene ? int(_scene->backend().requests(path).size()) : 0;
}

void HomeWorld::openCoinsPrompt(int coins) {
    // Works without a scene: it opens the free-session prompt for the given coins with
    // VpnController::kSessionCoins as the session price.
    AppViews::current().showCoinsModal(CoinsPrompt::forFreeSession(coins, VpnController::kSessionCoins));
}

int HomeWorld::connects() const { return _scene ? _scene->connects() : 0; }
