/*
 * Drives AdminService's service-token session against the fixture backend and checks three things:
 * what reaches the backend, what lands in storage and what is logged. Each test calls start(),
 * which builds a fresh BackendFixture (optionally with extra environment text) and an AdminService
 * bound to that fixture's storage. cleanup() destroys the service before the fixture, so the
 * service never outlives its storage. Backend hooks such as failNext, delayNext and answerRaw
 * shape the coming answers. awaitNetworkTask is given the fixture clock, and the pauses the code
 * asks of that clock are read back through world->waits().
 */
#include "app/backend/adminservice.h"
#include "app/core/storedtime.h"
#include "support/backendfixture.h"

#include <QJsonArray>

namespace {
const QString kLogin = QStringLiteral("/custom/v1/login");
const QString kServers = QStringLiteral("/custom/v1/servers");
// One hour in milliseconds, 3,600,000, so the refresh test can move the clock by whole hours.
constexpr qint64 kHourMs = 3600 * 1000;
} // namespace

// The service-token session against the stand-in backend, under virtual time.
class AdminServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> world;
    std::unique_ptr<AdminService> admin;

    // extraEnv is added to the fixture's environment text; for example, "ADMIN_PASSWORD=\n" leaves
    // the admin password empty for that test only.
    void start(const QByteArray &extraEnv = {}) {
        world = std::make_unique<BackendFixture>(extraEnv);
        QVERIFY(world->backend.isRunning());
        admin = std::make_unique<AdminService>(world->storage);
    }

    // Reads the service token through the storage API and yields nullopt when none has been
    // written.
    std::optional<QString> storedToken() { return awaitTask(world->storage->readAdminToken()); }

private slots:
    // Order matters: the service holds the fixture's storage, so it is released first.
    void cleanup() {
        admin.reset();
        world.reset();
    }

    // With an empty password, the login resolves false before any request is made, and the log
    // shows both the missing-credentials line and the value masked as [EMPTY].
    void emptyPasswordSendsNothing() {
        start("ADMIN_PASSWORD=\n");
        LogCapture log;
        QVERIFY(!awaitNetworkTask(admin->loginAdmin(), world->clock));
        QVERIFY(world->backend.requests().isEmpty());
        QVERIFY(log.contains(QStringLiteral("❌ [ADMIN] Admin credentials not found in .env file!")));
        QVERIFY(log.contains(QStringLiteral("[EMPTY]")));
    }

    // The stored expiry is read back and measured from the clock's current time in seconds. 23 h
    // is 82,800 s, and anything in (82,740, 82,800] passes, which allows up to a minute spent
    // during the login itself.
    void loginStoresTheTokenFor23HoursAndStartsTheRefresh() {
        start();
        QVERIFY(awaitNetworkTask(admin->loginAdmin(), world->clock));
        const std::optional<QString> token = storedToken();
        QVERIFY(token && token->startsWith(QStringLiteral("svc_")));
        const std::optional<QString> expiry =
            awaitTask(world->storage->readSecure(QString::fromLatin1(StorageKeys::adminTokenExpiry)));
        QVERIFY(expiry.has_value());
        const qint64 life = world->clock.now().secsTo(*StoredTime::parse(*expiry));
        QVERIFY2(life > 23 * 3600 - 60 && life <= 23 * 3600, qPrintable(QString::number(life)));
        QVERIFY(admin->isTokenRefreshActive());

        // The login request carries neither a bearer token nor the app version code, unlike user
        // requests.
        const QJsonObject sent = world->backend.requests(kLogin).first().toObject();
        QVERIFY(!sent.value("headers").toObject().contains("authorization"));
        QVERIFY(!sent.value("headers").toObject().contains("x-app-version-code"));

        // onClose stops the refresh timer, which login had started.
        admin->onClose();
        QVERIFY(!admin->isTokenRefreshActive());
    }

    // Three 401 answers give three attempts with two pauses between them, doubling from 2 s to 4
    // s, and leave no token stored.
    void unreachableLoginTriesThreeTimesWithPauses() {
        start();
        world->backend.failNext(kLogin, 401, 3);
        QVERIFY(!awaitNetworkTask(admin->loginAdmin(), world->clock));
        QCOMPARE(world->backend.requests(kLogin).size(), 3);
        QCOMPARE(world->waits(), (std::vector<qint64>{2000, 4000}));
        QVERIFY(!storedToken());
    }

    // Each row is a 200 answer without a usable token: the field missing, the field empty, or a
    // list instead of an object.
    void answerWithoutTokenFailsAfterOneAttempt_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no token") << QByteArray(R"({"user_email":"x@y.z"})");
        QTest::newRow("empty token") << QByteArray(R"({"token":""})");
        QTest::newRow("a list") << QByteArray(R"([1,2])");
    }
    // A malformed success is not retried, so exactly one login request is sent.
    void answerWithoutTokenFailsAfterOneAttempt() {
        QFETCH(QByteArray, body);
        start();
        world->backend.answerRaw(kLogin, body);
        QVERIFY(!awaitNetworkTask(admin->loginAdmin(), world->clock));
        QCOMPARE(world->backend.requests(kLogin).size(), 1);
    }

    // The 200 ms delay keeps the first login in flight while the second is started, so the second
    // joins it: both report true, yet the backend sees one request.
    void loginsAreSingleFlight() {
        start();
        world->backend.delayNext(kLogin, 200);
        bool first = false, second = false;
        // The lambda takes its state as parameters rather than captures, because a coroutine's
        // parameters are copied into its frame, while captures live in the temporary lambda
        // object.
        auto both = [](AdminService *service, bool &a, bool &b) -> QCoro::Task<> {
            auto one = service->loginAdmin();
            auto two = service->loginAdmin();
            a = co_await std::move(one);
            b = co_await std::move(two);
        };
        awaitNetworkTask(both(admin.get(), first, second), world->clock);
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(world->backend.requests(kLogin).size(), 1);
    }

    // Timeline: login at 0, refresh at 20 h. Three 500 answers there give 1 + 3 = 4 logins, and
    // the first token stays. Moving the clock on by 20 h minus the 30 s already run reaches the
    // next refresh at 40 h, whose fifth login stores a new token.
    void refreshReplacesTheTokenOnlyAfterASuccessfulLogin() {
        start();
        QVERIFY(awaitNetworkTask(admin->loginAdmin(), world->clock));
        const QString first = *storedToken();

        // The refresh at 20 h fails: the stored token stays, and requests keep it meanwhile.
        world->backend.failNext(kLogin, 500, 3);
        world->clock.advance(milliseconds(20 * kHourMs));
        // 30 s is enough for the three failing attempts and their 2 s and 4 s pauses.
        runFor(world->clock, milliseconds(30000));
        QCOMPARE(world->backend.requests(kLogin).size(), 4);
        QCOMPARE(*storedToken(), first);

        // The next one succeeds and replaces it.
        world->clock.advance(milliseconds(20 * kHourMs - 30000));
        runFor(world->clock, milliseconds(1000));
        QCOMPARE(world->backend.requests(kLogin).size(), 5);
        const std::optional<QString> second = storedToken();
        QVERIFY(second && *second != first);
    }

    // A single 401 on the server list makes the service log in again (two logins) and repeat the
    // list once. The repeat must carry the renewed stored token as its bearer.
    void unauthorizedServerListRenewsOnceAndRepeatsOnce() {
        start();
        QVERIFY(awaitNetworkTask(admin->loginAdmin(), world->clock));
        world->backend.failNext(kServers, 401, 1);
        const std::optional<HttpResponse> answer = awaitNetworkTask(admin->fetchAllServers(), world->clock);
        QVERIFY(answer && answer->status == 200);
        const QJsonArray fetches = world->backend.requests(kServers);
        QCOMPARE(fetches.size(), 2);
        QCOMPARE(world->backend.requests(kLogin).size(), 2);
        const QString renewed = *storedToken();
        QCOMPARE(fetches[1].toObject().value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Bearer ") + renewed);
    }

    // Two 401 answers: the service renews once and repeats once. It then gives up with nullopt and
    // logs the retry failure with its status.
    void refusedRenewedTokenGivesNoList() {
        start();
        QVERIFY(awaitNetworkTask(admin->loginAdmin(), world->clock));
        world->backend.failNext(kServers, 401, 2);
        LogCapture log;
        QVERIFY(!awaitNetworkTask(admin->fetchAllServers(), world->clock));
        QCOMPARE(world->backend.requests(kServers).size(), 2);
        QCOMPARE(world->backend.requests(kLogin).size(), 2);
        QVERIFY(log.contains(QStringLiteral("❌ [ADMIN] Retry after token refresh failed: ")));
        QVERIFY(log.contains(QStringLiteral("(status 401)")));
    }

    // With no token stored, fetchAllServers logs in first (one login request), after which the
    // status map reports a signed-in session with a token and an active refresh.
    void fetchLogsInFirstWhenNoTokenIsStored() {
        start();
        const std::optional<HttpResponse> answer = awaitNetworkTask(admin->fetchAllServers(), world->clock);
        QVERIFY(answer && answer->status == 200);
        QCOMPARE(world->backend.requests(kLogin).size(), 1);
        const QVariantMap status = awaitTask(admin->getAdminStatus());
        QCOMPARE(status.value("isLoggedIn").toBool(), true);
        QCOMPARE(status.value("hasToken").toBool(), true);
        QCOMPARE(status.value("tokenRefreshActive").toBool(), true);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(AdminServiceTest)
#include "tst_adminservice.moc"
