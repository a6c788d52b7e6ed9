/*
 * Sets up the home screen for picture tests, one HALVO_SHOT per state. Each shot builds a
 * HomeScene that the stage keeps, loads its network and server list, and signs in as an account
 * kind. It then sets a connection status or opens a dialog or prompt, routes to /home and lets the
 * clock settle. freshScene and networkCard share that setup. networkCard answers the servers
 * endpoint with thirteen records before the load, because the load reads whatever answer is queued
 * at that moment.
 */
#include "app/servers/servercontroller.h"
#include "app/servers/servergrid.h"
#include "app/core/servicelocator.h"
#include "app/connection/vpnstatus.h"
#include "app/core/appviews.h"
#include "shotstage.h"
#include "support/homescene.h"
#include "support/serverfixtures.h"
#include "support/standinbackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <algorithm>

// The home screen by account and connection state, its prompts and the server grid.

namespace {
// The default environment turns on only the coin system; shots that need ads or free sessions pass
// their own flags, one per line. The stage keeps the scene, which is why a reference to it can be
// returned and used after this helper ends.
HomeScene &freshScene(ShotStage &stage, const QByteArray &env = "ENABLE_COIN_SYSTEM=true") {
    HomeScene &scene = stage.keep<HomeScene>(stage.clock(), env);
    scene.loadNetworkAndServers();
    return scene;
}

void showHome(ShotStage &stage) {
    stage.root(QStringLiteral("/home"));
    stage.settle(1200); // the entry animations
}
} // namespace

HALVO_SHOT("home", "signed-out") {
    freshScene(stage);
    showHome(stage);
}

HALVO_SHOT("home", "member-disconnected") {
    freshScene(stage).signInAs(QStringLiteral("member"));
    showHome(stage);
}

HALVO_SHOT("home", "member-connected") {
    HomeScene &home = freshScene(stage);
    home.signInAs(QStringLiteral("member"));
    home.setKillSwitch(true);
    // setStatus takes an int, so the enum value is cast.
    home.setStatus(int(VpnStatus::Connected));
    showHome(stage);
}

HALVO_SHOT("home", "connecting") {
    HomeScene &home = freshScene(stage);
    home.signInAs(QStringLiteral("member"));
    home.setStatus(int(VpnStatus::Connecting));
    showHome(stage);
}

HALVO_SHOT("home", "free-session") {
    HomeScene &home = freshScene(stage, "ENABLE_COIN_SYSTEM=true\nENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_FREE_VPN_SESSIONS=true");
    // A balance of 80 coins, well above the 20 of the coins-prompt shot, which shows too few for a
    // session; startFreeSession follows the sign-in that sets it.
    home.signInAs(QStringLiteral("coins"), {{QStringLiteral("rewarded_coins"), 80}});
    home.startFreeSession();
    showHome(stage);
}

HALVO_SHOT("home", "device-limit") {
    HomeScene &home = freshScene(stage);
    home.signInAs(QStringLiteral("member"));
    // As many devices connected as the member's three allowed.
    home.answerActiveConnections({QVariantMap{{"id", 1}, {"device_id", "a"}, {"device_name", "Office PC"},
                                              {"server_name", "Frankfurt 1"}, {"duration_seconds", 3700}},
                                  QVariantMap{{"id", 2}, {"device_id", "b"}, {"device_name", "Laptop"},
                                              {"server_name", "Amsterdam"}, {"duration_seconds", 540}},
                                  QVariantMap{{"id", 3}, {"device_id", "c"}, {"device_name", "Pixel 8"},
                                              {"server_name", "Tokyo"}, {"duration_seconds", 95}}});
    showHome(stage);
    // The dialog opens only after the home screen has settled. maxDevices and activeDevices both
    // match the three connections answered above.
    stage.views().openDialog(QStringLiteral("DeviceLimitDialog"),
                             {{QStringLiteral("maxDevices"), 3}, {QStringLiteral("activeDevices"), 3}},
                             DialogOptions{.closesOnOutsideClick = false});
    // The dialog's opening gets its own settle, and the scene then runs for 200 more before the
    // picture.
    stage.settle(300);
    home.run(200);
}

HALVO_SHOT("home", "login-prompt") {
    freshScene(stage);
    showHome(stage);
    // The modal opens over the settled home screen with no settle of its own.
    AppViews::current().showLoginModal(
        QStringLiteral("VPN Access Required"),
        QStringLiteral("Create your free account to access our secure VPN network and start protecting your online privacy."));
}

HALVO_SHOT("home", "upgrade-prompt") {
    freshScene(stage).signInAs(QStringLiteral("coins"));
    showHome(stage);
    AppViews::current().showUpgradeModal();
}

HALVO_SHOT("home", "coins-prompt") {
    // Fewer coins than a free session costs: the balance the header and the prompt show.
    freshScene(stage, "ENABLE_COIN_SYSTEM=true\nENABLE_ADS_BASED_VPN_ACCESS=true")
        .signInAs(QStringLiteral("coins"), {{QStringLiteral("rewarded_coins"), 20}});
    showHome(stage);
    AppViews::current().showCoinsModal(CoinsPrompt::forFreeSession(20, 50));
}

namespace {
// A member's home with thirteen servers.
HomeScene &networkCard(ShotStage &stage) {
    // The scene is built here rather than through freshScene, because freshScene loads at once,
    // before the thirteen servers could be answered.
    HomeScene &home = stage.keep<HomeScene>(stage.clock(), "ENABLE_COIN_SYSTEM=true");
    const QStringList countries = {"Germany", "Netherlands", "Japan", "United States", "France", "United Kingdom",
                                   "Canada", "Singapore", "Sweden", "Switzerland", "Australia", "Spain", "Italy"};
    QJsonArray records;
    // Ids run from "1" to "13", one per country in list order.
    for (int i = 0; i < countries.size(); ++i)
        records.append(ServerFixtures::record(QString::number(i + 1), countries.at(i), QStringLiteral("203.0.113.%1").arg(i + 10)));
    home.backend().answerRaw(QStringLiteral("/custom/v1/servers"), QJsonDocument(records).toJson(QJsonDocument::Compact), 200, -1);
    home.loadNetworkAndServers();
    // The sign-in follows the load, so the member's home opens on a grid already holding all
    // thirteen servers.
    home.signInAs(QStringLiteral("member"));
    showHome(stage);
    return home;
}

// Returns null when the window has no root, or no grid under it; callers test the pointer before
// using it.
ServerGrid *serverGrid(ShotStage &stage) {
    QQuickItem *root = stage.window().rootObject();
    return root ? root->findChild<ServerGrid *>() : nullptr;
}

void scrollToEnd(ShotStage &stage) {
    stage.settle(300); // the grid's new rows are laid out
    // contentY is set to contentHeight minus the view's height, at least 0. For example, content
    // of 1500 in a view of 800 scrolls to 700; content shorter than the view stays at 0. If no
    // homeFlickable is found, nothing scrolls.
    if (auto *flick = stage.window().rootObject()->findChild<QQuickItem *>(QStringLiteral("homeFlickable")))
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
    stage.settle(200);
}
} // namespace

HALVO_SHOT("home", "network-collapsed") {
    networkCard(stage);
    scrollToEnd(stage);
}

HALVO_SHOT("home", "network-expanded") {
    networkCard(stage);
    if (ServerGrid *grid = serverGrid(stage))
        grid->toggleExpansion();
    scrollToEnd(stage);
}

HALVO_SHOT("home", "vpn-connected-notice") {
    HomeScene &home = networkCard(stage);
    // The status is set before the tap, so the grid sees a connected VPN when More is tapped.
    home.setStatus(int(VpnStatus::Connected));
    if (ServerGrid *grid = serverGrid(stage))
        grid->tapMore();
}

HALVO_SHOT("home", "network-loading") {
    HomeScene &home = networkCard(stage);
    // A refresh whose first answer fails waits on virtual time for its retry: still loading
    // when the picture is taken. (The scene's own server list would answer first.)
    home.backend().reset();
    home.backend().failNext(QStringLiteral("/custom/v1/servers"), 500);
    // The refresh starts only after the failure is queued, so its first request meets the 500.
    locate<ServerController>()->startServerRefresh();
    scrollToEnd(stage);
}
