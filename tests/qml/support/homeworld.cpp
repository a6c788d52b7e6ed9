#include "homeworld.h"

#include "app/controllers/vpncontroller.h"
#include "app/utils/appviews.h"
#include "support/harness.h"
#include "support/homescene.h"
#include "support/qmltestsetup.h"

#include <QQmlEngine>

HomeWorld *HomeWorld::instance() {
    static HomeWorld *world = new HomeWorld;
    return world;
}

HomeWorld::~HomeWorld() = default;

HALVO_QML_TEST_SETUP(registerHomeWorld) {
    qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "HomeWorld", HomeWorld::instance());
}

HomeScene &HomeWorld::scene() {
    if (!_scene)
        qFatal("HomeWorld: start() first");
    return *_scene;
}

void HomeWorld::start(const QString &extraEnv) {
    stop();
    _scene = std::make_unique<HomeScene>(Harness::instance()->clock(), extraEnv.toUtf8());
    emit changed();
}

void HomeWorld::stop() {
    _scene.reset();
    emit changed();
}

void HomeWorld::signInAs(const QString &username, const QVariantMap &changes) { scene().signInAs(username, changes); }
void HomeWorld::signOut() { scene().signOut(); }
void HomeWorld::setStatus(int status) { scene().setStatus(status); }
void HomeWorld::setKillSwitch(bool on) { scene().setKillSwitch(on); }
void HomeWorld::startFreeSession() { scene().startFreeSession(); }
void HomeWorld::answerDeviceLimit(const QVariantMap &data) { scene().answerDeviceLimit(data); }
void HomeWorld::answerActiveConnections(const QVariantList &connections) { scene().answerActiveConnections(connections); }
void HomeWorld::run(int ms) {
    scene().run(ms);
    emit changed();
}
void HomeWorld::loadNetworkAndServers() { scene().loadNetworkAndServers(); }

void HomeWorld::openCoinsPrompt(int coins) {
    AppViews::current().showCoinsModal(CoinsPrompt::forFreeSession(coins, VpnController::kSessionCoins));
}

int HomeWorld::connects() const { return _scene ? _scene->connects() : 0; }
