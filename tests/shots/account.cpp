#include "shotstage.h"

#include "app/account/authcontroller.h"
#include "app/account/membershipcontroller.h"
#include "app/account/profilerefresh.h"
#include "app/connection/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "app/core/orderedjson.h"
#include "support/fakecommandrunner.h"
#include "support/fakeurlopener.h"
#include "support/fakevpnenvironment.h"
#include "support/networktesting.h"
#include "support/standinbackend.h"
#include "support/storagefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>

// The account screens: plans, profile with its device card, dashboard, settings and support,
// against the stand-in backend.

namespace {
// One scene's world: a stand-in backend, a folder for the stores, fake Windows tools, a
// browser that opens nothing, and the services of a client on them.
struct AccountWorld {
    StandinBackend backend;
    StorageFixture folders;
    FakeCommandRunner commands;
    FakeUrlOpener browser; // the checkout and the channels open nowhere
    AuthController *auth = nullptr;
    AccountWorld() {
        AppConstants::loadFromText(backend.envText());
        Platform::setCommands(&commands);
    }
    ~AccountWorld() {
        Platform::setCommands(nullptr);
        AppConstants::resetForTests();
    }
};

// The member's monthly plan runs out a month after the scenes' day (the manual clock's), at the
// stand-in too, so a refresh keeps it: the days a member of that plan sees remaining.
void renewMonth(ShotStage &stage, AccountWorld &world) {
    const QString expiry = stage.clock().now().date().addMonths(1).toString(Qt::ISODate);
    awaitNetworkTask(locate<ApiService>()->updateUserProfile(OrderedJson::object({{"membership_expiry_date", expiry}})),
                     stage.clock());
    awaitNetworkTask(world.auth->refreshUserProfile(false), stage.clock());
}

// The services of a signed-in client (nobody signed in for an empty name); the locator holds them.
AccountWorld &clientFor(ShotStage &stage, const QString &username) {
    AccountWorld &world = stage.keep<AccountWorld>();
    ServiceLocator &locator = ServiceLocator::instance();
    auto *storage = new StorageService;
    awaitTask(storage->init());
    locator.put<StorageService>(storage);
    locator.put<ApiService>(new ApiService);
    world.auth = locator.put<AuthController>(new AuthController);
    locator.put<ConnectionTrackingService>(new ConnectionTrackingService);
    if (!username.isEmpty())
        awaitNetworkTask(world.auth->login(username, StandinBackend::password(username)), stage.clock());
    if (username == QLatin1String("member"))
        renewMonth(stage, world);
    stage.views().reset();
    return world;
}

// The same account with other membership values.
void changeAccount(AuthController *auth, const std::function<void(User::Fields &)> &change) {
    User::Fields fields = auth->currentUser()->fields();
    change(fields);
    auth->setCurrentUser(User(fields));
}

// Two other devices connected; the client registers every connection as "windows", so the
// list answers with each device's own platform.
void connectOtherDevices(ShotStage &stage, AccountWorld &world) {
    const QList<std::pair<QString, QString>> devices = {{"MacBook Pro", "macOS"}, {"Pixel 8", "Android"}};
    QJsonArray connections;
    for (const auto &[name, platform] : devices) {
        ConnectionRegistration other;
        other.deviceId = QStringLiteral("shot-") + platform;
        other.deviceName = name;
        other.serverId = 1;
        other.serverName = QStringLiteral("Frankfurt 1");
        awaitNetworkTask(locate<ApiService>()->registerConnection(other), stage.clock());
        connections.append(QJsonObject{{"id", connections.size() + 11}, {"device_id", other.deviceId},
                                       {"device_name", name}, {"platform", platform},
                                       {"server_name", other.serverName}, {"duration_seconds", 3725}});
    }
    const QJsonObject body{{"success", true}, {"data", QJsonObject{{"connections", connections}}}};
    world.backend.answerRaw(QStringLiteral("/custom/v1/connection/active"), QJsonDocument(body).toJson(), 200, -1);
}

VpnController *vpnIn(VpnStatus status, bool killSwitch) {
    auto *vpn = ServiceLocator::instance().put<VpnController>(new VpnController(std::make_unique<FakeVpnEnvironment>()));
    vpn->setStatus(status);
    vpn->setKillSwitchEnabled(killSwitch);
    return vpn;
}
} // namespace

// ---- plans ----

HALVO_SHOT("plans", "signed-out") {
    clientFor(stage, {});
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(2500);
}

HALVO_SHOT("plans", "member-upgrades") {
    clientFor(stage, QStringLiteral("member"));
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(2500);
}

HALVO_SHOT("plans", "expired") {
    AuthController *auth = clientFor(stage, QStringLiteral("member")).auth;
    changeAccount(auth, [](User::Fields &f) { f.membershipExpiryDate = QStringLiteral("2025-01-31"); });
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(2500);
}

HALVO_SHOT("plans", "highest-tier") {
    AuthController *auth = clientFor(stage, QStringLiteral("member")).auth;
    changeAccount(auth, [](User::Fields &f) { f.activeMembershipPlan = QStringLiteral("2_years"); });
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(2500);
}

// The screen's entry under way, 700 ms in: the header in place, the status card almost, the
// grid rising and its first card fading in. The plans arrive while the animations stand still.
HALVO_SHOT("plans", "entering") {
    clientFor(stage, QStringLiteral("member"));
    stage.root(QStringLiteral("/membership-plans"));
    stage.wait(2500);
    stage.finishAnimations(700);
    stage.holdMoment();
}

// A backend that lists 50,000 plans: the first 100 are kept, only the cards in view are built.
HALVO_SHOT("plans", "many-plans") {
    AccountWorld &world = clientFor(stage, {});
    ServiceLocator::instance().put<AdminService>(new AdminService(ServiceLocator::instance().find<StorageService>()));
    world.backend.answerBadly(QStringLiteral("/custom/v1/membership-plans"), QStringLiteral("plans-many"), -1);
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(2500);
}

HALVO_SHOT("plans", "no-plans") {
    clientFor(stage, {});
    // Without its stores the screen's controller cannot start: nothing to list.
    ServiceLocator::instance().remove<StorageService>();
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(2500);
}

// ---- profile ----


HALVO_SHOT("profile", "member-devices") {
    connectOtherDevices(stage, clientFor(stage, QStringLiteral("member")));
    stage.root(QStringLiteral("/profile"));
}

HALVO_SHOT("profile", "newcomer-coins") {
    AuthController *auth = clientFor(stage, QStringLiteral("coins")).auth;
    changeAccount(auth, [](User::Fields &f) {
        f.membershipStatus = QStringLiteral("active");
        f.activeMembershipPlan = QStringLiteral("newcomer_bonus");
        // Three days of bonus from the scenes' day; late in the evening west of UTC, so the
        // date shown is the UTC one.
        f.membershipExpiryDate = QStringLiteral("2026-01-03T23:30:00-02:00");
        f.newcomerBonusDays = 3;
    });
    stage.root(QStringLiteral("/profile"));
}

HALVO_SHOT("profile", "free") {
    AuthController *auth = clientFor(stage, QStringLiteral("free")).auth;
    changeAccount(auth, [](User::Fields &f) { f.rewardedCoins = 0; });
    stage.root(QStringLiteral("/profile"));
}

HALVO_SHOT("profile", "refreshing") {
    AccountWorld &world = clientFor(stage, QStringLiteral("member"));
    stage.root(QStringLiteral("/profile"));
    // A pull-down refresh whose first answer fails waits on virtual time for its retry: still
    // running, with the indicator shown, when the picture is taken.
    world.backend.failNext(QStringLiteral("/custom/v1/user/profile"), 500);
    if (QQuickItem *indicator = stage.window().rootObject()->findChild<QQuickItem *>(QStringLiteral("pullIndicator"))) {
        indicator->setProperty("pulled", true);
        QMetaObject::invokeMethod(indicator, "refreshRequested");
    }
}

HALVO_SHOT("profile", "updated") {
    clientFor(stage, QStringLiteral("member"));
    stage.root(QStringLiteral("/profile"));
    if (auto *refresh = stage.window().rootObject()->findChild<ProfileRefresh *>())
        awaitNetworkTask(refresh->refreshProfileData(), stage.clock());
}

HALVO_SHOT("profile", "signed-out") {
    clientFor(stage, {});
    stage.root(QStringLiteral("/profile"));
}

HALVO_SHOT("profile", "logout-dialog") {
    clientFor(stage, QStringLiteral("free"));
    stage.root(QStringLiteral("/profile"));
    stage.views().openDialog(QStringLiteral("LogoutDialog"));
}

HALVO_SHOT("profile", "disconnect-dialog") {
    connectOtherDevices(stage, clientFor(stage, QStringLiteral("member")));
    stage.root(QStringLiteral("/profile"));
    stage.views().openDialog(QStringLiteral("DisconnectDeviceDialog"),
                             {{QStringLiteral("title"), QStringLiteral("Disconnect Device?")},
                              {QStringLiteral("text"), QStringLiteral("Are you sure you want to disconnect \"Pixel 8\"?")}});
}

// ---- dashboard, settings, support ----

HALVO_SHOT("settings", "dashboard") {
    clientFor(stage, {});
    stage.root(QStringLiteral("/dashboard"));
}

HALVO_SHOT("settings", "disconnected") {
    clientFor(stage, {});
    vpnIn(VpnStatus::Disconnected, false);
    stage.root(QStringLiteral("/settings"));
}

HALVO_SHOT("settings", "connected-on") {
    clientFor(stage, {});
    vpnIn(VpnStatus::Connected, true);
    stage.root(QStringLiteral("/settings"));
    stage.settle(300);
    stage.views().reset();
}

HALVO_SHOT("settings", "vpn-required") {
    clientFor(stage, {});
    VpnController *vpn = vpnIn(VpnStatus::Disconnected, false);
    stage.root(QStringLiteral("/settings"));
    stage.settle(300);
    stage.views().reset();
    vpn->switchKillSwitch(true);
}

HALVO_SHOT("settings", "support") {
    clientFor(stage, {});
    stage.root(QStringLiteral("/supports"));
}

HALVO_SHOT("settings", "support-failed") {
    clientFor(stage, {}).backend.answerRaw(QStringLiteral("/custom/v1/client/social-links"), R"({"success":false})");
    stage.root(QStringLiteral("/supports"));
}

HALVO_SHOT("plans", "upgrading") {
    clientFor(stage, QStringLiteral("member")).backend.delayNext(QStringLiteral("/custom/v1/generate-bridge-token"), 30000);
    stage.root(QStringLiteral("/membership-plans"));
    stage.settle(200);
    if (auto *membership = ServiceLocator::instance().tryFind<MembershipController>())
        membership->upgrade(QStringLiteral("1_year"));
}
