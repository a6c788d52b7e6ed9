#include "homescene.h"

#include "app/account/authcontroller.h"
#include "app/startup/wiring/locatorhooks.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/account/user.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/networkinfo/httplookuptransport.h"
#include "app/storage/storageservice.h"
#include "app/storage/storethread.h"
#include "app/core/appconstants.h"
#include "app/core/appviews.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientfolders.h"
#include "support/fakecommandrunner.h"
#include "support/fakevpnenvironment.h"
#include "support/networktesting.h"
#include "support/serverfixtures.h"
#include "support/standinbackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// The scene's state, reached through _p, so its members are destroyed only after the destructor's
// body has run. Order matters here: folders is built from root's path, so root must be declared
// before it.
struct HomeScene::Parts {
    StandinBackend backend;
    QTemporaryDir root;
    FixedFolders folders{root.path()};
    FakeCommandRunner runner;
    // Borrowed pointer, kept so the scene can read and script the environment it handed to
    // VpnController. It is usable until the destructor deletes the owned objects.
    FakeVpnEnvironment *env = nullptr; // owned by the VpnController
    QPointer<StorageService> storage; // a shot's stage may have closed it already
    // Every object registered through put, so the destructor can delete them after the locator is
    // reset. A QPointer entry reads null if the object was already deleted elsewhere.
    QList<QPointer<Registrable>> owned;
    // The seams installed before the scene, put back after it.
    CommandRunner *previousCommands = &Platform::commands();
    KnownFolders *previousFolders = &Platform::folders();

    // Registers the object in the locator and also records it for deletion when the scene ends.
    template <class T> T *put(T *object) {
        owned.append(object);
        return ServiceLocator::instance().put<T>(object);
    }
};

HomeScene::HomeScene(ManualClock &clock, const QByteArray &extraEnv, bool fetchAtStart) : _p(std::make_unique<Parts>()), _clock(clock) {
    Parts &p = *_p;
    qputenv("HALVOVPN_LOOKUP_BASE", p.backend.lookupBase().toUtf8());
    qputenv("HALVOVPN_LOOKUP_NOMINATIM", (p.backend.baseUrl() + QStringLiteral("/geocode")).toUtf8());
    AppConstants::resetForTests();
    AppConstants::loadFromText(p.backend.envText(extraEnv));
    Platform::setFolders(&p.folders);
    ClientFolders::placeEmptySingBox(p.folders);
    p.runner.on(QStringLiteral("Test-NetConnection"), CommandResult{0, QStringLiteral("True\r\n"), {}});
    Platform::setCommands(&p.runner);

    ServiceLocator &locator = ServiceLocator::instance();
    locator.reset();
    // Storage is registered with locator.put rather than p.put, so it is not in owned. The
    // destructor flushes it and deletes it on its own, after the other objects. Its init is
    // awaited before any service that may use it is created.
    p.storage = new StorageService;
    awaitTask(p.storage->init());
    locator.put<StorageService>(p.storage);
    p.put<ApiService>(new ApiService);
    auto *auth = new AuthController;
    auth->setConnectionHooks(LocatorHooks::connection());
    auth->setServerListHooks(LocatorHooks::serverList());
    p.put<AuthController>(auth);
    auto *tracking = new ConnectionTrackingService;
    tracking->setForcedDisconnect(LocatorHooks::forcedDisconnect());
    p.put<ConnectionTrackingService>(tracking);
    p.env = new FakeVpnEnvironment;
    // The controller takes ownership of the environment through unique_ptr; p.env only borrows it.
    p.put<VpnController>(new VpnController(std::unique_ptr<VpnEnvironment>(p.env)));
    answerAdapterQueries(p.runner, p.env->tunnelFake);
    p.put<NetworkController>(new NetworkController(std::make_unique<HttpLookupTransport>()));
    auto *servers = new ServerController;
    servers->setHooks(LocatorHooks::serverSelection());
    p.put<ServerController>(servers);
    // 100 ms of virtual time lets the startup fetches run. Without it no time passes until the
    // test first runs the clock.
    if (fetchAtStart)
        run(100);
}

HomeScene::~HomeScene() {
    Parts &p = *_p;
    // Zero virtual time, but what is already due runs, and work in flight is waited on before
    // anything is torn down.
    runFor(_clock, milliseconds(0));
    // The home route's slider controller goes with the scene, its pending delays with it.
    if (auto *slider = ServiceLocator::instance().tryFind<SliderController>())
        p.owned.append(slider);
    // The locator is emptied first, then the kept objects are closed and deleted in the order they
    // were put.
    ServiceLocator::instance().reset();
    for (const QPointer<Registrable> &object : p.owned)
        if (object) {
            object->onClose();
            delete object.data();
        }
    // Deferred deletions posted while the objects closed are carried out now, while storage and
    // the seams still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A null pointer here means something else already deleted the storage.
    if (p.storage) {
        awaitTask(p.storage->flush());
        delete p.storage.data();
    }
    // An empty job is run on the store thread and awaited before the seams and constants are put
    // back.
    awaitTask(StoreThread::run<bool>([] { return true; }));
    Platform::setCommands(p.previousCommands);
    Platform::setFolders(p.previousFolders);
    AppConstants::resetForTests();
    qunsetenv("HALVOVPN_LOOKUP_BASE");
    qunsetenv("HALVOVPN_LOOKUP_NOMINATIM");
}

namespace {
// The engine's view of the account follows the signed-in one.
void followAccount(FakeVpnEnvironment &env, const User &user) {
    // Copies membership status, active plan and rewarded coins from the user into the engine's
    // account snapshot.
    env.accountFake.user = VpnAccount::Snapshot{user.membershipStatus(), user.activeMembershipPlan(), user.rewardedCoins()};
}
} // namespace

void HomeScene::signInAs(const QString &username, const QVariantMap &changes) {
    // Each entry in changes overwrites or adds that field of the fixture record before the User is
    // built. The sign-in is purely local, with no request to the backend.
    QJsonObject record = StandinBackend::user(username);
    for (auto change = changes.cbegin(); change != changes.cend(); ++change)
        record.insert(change.key(), QJsonValue::fromVariant(change.value()));
    const User user = User::fromJson(record);
    locate<AuthController>()->setCurrentUser(user);
    followAccount(*_p->env, user);
}

void HomeScene::signInThroughBackend(const QString &username) {
    // The login is awaited while the manual clock advances. A refusal ends the whole test program
    // through qFatal.
    awaitNetworkTask(locate<AuthController>()->login(username, StandinBackend::password(username)), _clock);
    if (!locate<AuthController>()->isLoggedIn())
        qFatal("HomeScene: the stand-in refused the sign-in of %s", qPrintable(username));
    followAccount(*_p->env, *locate<AuthController>()->currentUser());
}

void HomeScene::signOut() {
    // Clears both views of the account: the app's current user and the engine's snapshot.
    locate<AuthController>()->setCurrentUser(std::nullopt);
    _p->env->accountFake.user.reset();
}

void HomeScene::setStatus(int status) { locate<VpnController>()->setStatus(VpnStatus(status)); }

void HomeScene::setKillSwitch(bool on) { locate<VpnController>()->setKillSwitchEnabled(on); }

void HomeScene::startFreeSession() {
    VpnController *vpn = locate<VpnController>();
    std::optional<VpnAccount::Snapshot> &payer = _p->env->accountFake.user;
    // If the engine has no account yet, it gets an inactive one with 80 coins; the auth
    // controller's user is left untouched.
    if (!payer)
        payer = VpnAccount::Snapshot{QStringLiteral("inactive"), QString(), 80};
    vpn->setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("12"), ServerFixtures::vmessLink(QStringLiteral("203.0.113.10"))).forConnection());
    awaitNetworkTask(vpn->attemptConnection(), _clock);
    // The signed-in account paid for the session: it shows the balance that is left.
    AuthController *auth = locate<AuthController>();
    // Only when someone is signed in: a new User is built from the current fields, with
    // rewardedCoins taken from the engine's account after the connection.
    if (auth->currentUser() && payer) {
        User::Fields fields = auth->currentUser()->fields();
        fields.rewardedCoins = payer->rewardedCoins;
        auth->setCurrentUser(User(fields));
    }
}

void HomeScene::answerDeviceLimit(const QVariantMap &data) {
    // The body is wrapped as {"success": true, "data": …} and answered with status 200.
    const QJsonObject body{{"success", true}, {"data", QJsonObject::fromVariantMap(data)}};
    _p->backend.answerRaw(QStringLiteral("/custom/v1/connection/check-limit"), QJsonDocument(body).toJson(), 200, -1);
}

void HomeScene::answerActiveConnections(const QVariantList &connections) {
    const QJsonObject body{{"success", true}, {"data", QJsonObject{{"connections", QJsonArray::fromVariantList(connections)}}}};
    _p->backend.answerRaw(QStringLiteral("/custom/v1/connection/active"), QJsonDocument(body).toJson(), 200, -1);
}

void HomeScene::run(int ms, int stepMs) { runFor(_clock, milliseconds(ms), milliseconds(stepMs)); }

void HomeScene::loadNetworkAndServers() {
    awaitNetworkTask(locate<NetworkController>()->fetchNetworkInfo(), _clock);
    awaitNetworkTask(locate<ServerController>()->fetchServers(), _clock);
    run(100);
}

// Counts the connects that the fake tunnel recorded.
int HomeScene::connects() const { return _p->env->tunnelFake.connects; }

StandinBackend &HomeScene::backend() { return _p->backend; }
