/*
 * Tests AuthController against the fixture backend through a ClientFixture, which records notices,
 * routes, log lines and requests. The behaviours covered are sign-in, session restore, sign-out,
 * registration, coin deduction and membership polling. start() registers the controller, hooks it
 * to a FakeConnection and to the locator's server list, and then registers a ServerController.
 * signedIn() lets restore run for 500 ms before a real login. storeSession() seeds the secure and
 * plain stores before start(), so restore has something to read. Tests then drive the controller
 * through f->await and f->run and compare the recorded notices, routes, stored keys and requests
 * with expected values.
 */
#include "app/account/authcontroller.h"
#include "app/startup/wiring/locatorhooks.h"
#include "app/servers/servercontroller.h"
#include "support/clientfixture.h"

#include <QJsonDocument>

namespace {
const QString kMember = QStringLiteral("member");
const QString kCoins = QStringLiteral("coins");
// The notice text expected whenever an answer's body cannot be read as the expected JSON.
const QString kUnreadable = QStringLiteral("The server could not process the request. Please try again.");

// A fake connection: its state and the disconnects it was asked for.
struct FakeConnection {
    // Reported to the controller as whether a connection exists.
    bool active = false;
    bool up = false;
    // Counts the disconnect calls the controller makes, so tests can check when, and whether, it
    // ended a connection.
    int disconnects = 0;
    // The hooks capture this, so the FakeConnection must stay at one address while a controller
    // uses them. The disconnect hook counts the call and clears both flags.
    AuthController::ConnectionHooks hooks() {
        return {[this] { return active; }, [this] { return up; },
                [this]() -> QCoro::Task<> {
                    ++disconnects;
                    active = up = false;
                    co_return;
                }};
    }
};
} // namespace

class AuthControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    // init() assigns a fresh value in place, which resets the state without moving the object that
    // the hooks point to.
    FakeConnection connection;

    // Registers the server list and the account controller as start-up does.
    AuthController *start() {
        AuthController *auth = f->put(new AuthController);
        auth->setConnectionHooks(connection.hooks());
        auth->setServerListHooks(LocatorHooks::serverList());
        // Registered after the controller, matching start-up order; the three null arguments are
        // passed as they stand.
        f->put(new ServerController(nullptr, nullptr, nullptr));
        return auth;
    }

    // The 500 ms run lets the restore started by start() finish before the login.
    AuthController *signedIn(const QString &username) {
        AuthController *auth = start();
        f->run(milliseconds(500));
        f->await(auth->login(username, StandinBackend::password(username)));
        return auth;
    }

    // Either part can be omitted with nullopt. The token goes to the secure store (awaited); the
    // account text goes to the plain store.
    void storeSession(const std::optional<QString> &token, const std::optional<QString> &userData) {
        if (token)
            awaitTask(f->storage->writeSecure(QLatin1String(StorageKeys::authToken), *token));
        if (userData)
            f->storage->write(QLatin1String(StorageKeys::userData), *userData);
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        connection = FakeConnection();
    }
    void cleanup() { f.reset(); }

    // After sign-in, the token exists only in the secure store. The stored account JSON starts
    // with user_id 101 and has no "token" key, and the log contains neither the token nor the
    // password. The welcome notice lasts 3000 ms, and the route is /home.
    void signInStoresTheTokenOnlyInTheSecureStore() {
        AuthController *auth = signedIn(kMember);
        QVERIFY(auth->isLoggedIn());
        QCOMPARE(auth->currentUser()->fullName(), QStringLiteral("Mia Member"));
        QCOMPARE(f->views.routes, QStringList{QStringLiteral("/home")});
        const Notice *welcome = f->views.find(QStringLiteral("Success"));
        QVERIFY(welcome);
        QCOMPARE(welcome->text, QStringLiteral("Welcome back, Mia Member!"));
        QCOMPARE(welcome->durationMs, 3000);
        const auto token = awaitTask(f->storage->readSecure(QLatin1String(StorageKeys::authToken)));
        QCOMPARE(token, std::optional<QString>(auth->currentUser()->token()));
        const QString stored = *f->storage->read<QString>(QLatin1String(StorageKeys::userData));
        QVERIFY(!stored.contains(QLatin1String("\"token\"")));
        QVERIFY(stored.startsWith(QLatin1String("{\"user_id\":101,")));
        QVERIFY(!f->log.joined().contains(*token));
        QVERIFY(!f->log.joined().contains(StandinBackend::password(kMember)));
    }

    // Precedence traced by the rows: message, then error_description, then error, then "Invalid
    // credentials". A null message is skipped. A 404 with no body gives "Login Failed". A non-text
    // message or a non-object body gives the unreadable text. A 201, or a 200 that is not an
    // object, gives the unexpected-error text for 3000 ms, against 4000 ms for the others.
    void signInErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("duration");
        QTest::newRow("message") << 403 << QByteArray(R"({"message":"Nope","error_description":"d","error":"e"})") << "Nope" << 4000;
        QTest::newRow("error_description") << 403 << QByteArray(R"({"error_description":"Described","error":"e"})") << "Described" << 4000;
        QTest::newRow("error") << 403 << QByteArray(R"({"error":"invalid_credentials"})") << "invalid_credentials" << 4000;
        QTest::newRow("null message skipped") << 403 << QByteArray(R"({"message":null,"error":"e"})") << "e" << 4000;
        QTest::newRow("none of them") << 403 << QByteArray(R"({"code":"x"})") << "Invalid credentials" << 4000;
        QTest::newRow("no body") << 404 << QByteArray() << "Login Failed" << 4000;
        QTest::newRow("message not text") << 403 << QByteArray(R"({"message":5})") << kUnreadable << 4000;
        QTest::newRow("body not an object") << 400 << QByteArray(R"(["message"])") << kUnreadable << 4000;
        QTest::newRow("status 201") << 201 << QByteArray(R"({"token":"t"})") << "An unexpected error occurred. Please try again." << 3000;
        QTest::newRow("answer not an object") << 200 << QByteArray(R"([1])") << "An unexpected error occurred. Please try again." << 3000;
    }
    // isLoadingChanged fires exactly twice (on, then off). A failed sign-in pushes no route and
    // shows its notice on the error colour.
    void signInErrors() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(int, duration);
        AuthController *auth = start();
        f->backend.answerRaw(QStringLiteral("/custom/v1/login"), body, status);
        QSignalSpy loading(auth, &AuthController::isLoadingChanged);
        f->await(auth->login(kMember, QStringLiteral("whatever")));
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!auth->isLoading());
        QCOMPARE(loading.count(), 2);
        QVERIFY(f->views.routes.isEmpty());
        const Notice *notice = f->views.find(QStringLiteral("Login Failed"));
        if (text.isEmpty()) {
            QVERIFY(!notice);
            return;
        }
        QVERIFY(notice);
        QCOMPARE(notice->text, text);
        QCOMPARE(notice->durationMs, duration);
        QCOMPARE(notice->background, NoticeColors::error);
    }

    // With a wrong password, the notice shows the backend's own message text.
    void wrongPasswordShowsTheBackendsMessage() {
        AuthController *auth = start();
        f->await(auth->login(kMember, QStringLiteral("wrong")));
        QCOMPARE(f->views.find(QStringLiteral("Login Failed"))->text, QStringLiteral("Incorrect username or password."));
    }

    void signInAnswerAsJsonTextIsAccepted() {
        AuthController *auth = start();
        // The next lines turn this compact record into a JSON string literal: they serialize a
        // one-element array and drop its first and last characters, the brackets.
        const QByteArray record = QJsonDocument(QJsonObject{{"token", "ut_text"}, {"user_name", "texty"}}).toJson(QJsonDocument::Compact);
        // The body is a JSON string holding the account's JSON text.
        const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(record)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        f->backend.answerRaw(QStringLiteral("/custom/v1/login"), quoted);
        f->await(auth->login(QStringLiteral("texty"), QStringLiteral("pw")));
        QVERIFY(auth->isLoggedIn());
        QCOMPARE(auth->currentUser()->userName(), QStringLiteral("texty"));
    }

    // Without a token, nothing signs in and no expiry notice appears. A lone token or a lone
    // account is kept as it is. Unreadable JSON, or a list, clears both.
    void restoreMatrix_data() {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("userData");
        QTest::addColumn<bool>("keepsToken");
        QTest::addColumn<bool>("keepsUserData");
        QTest::newRow("token only") << true << QString() << true << false;
        QTest::newRow("account only") << false << QStringLiteral(R"({"user_name":"member"})") << false << true;
        QTest::newRow("bad JSON") << true << QStringLiteral("{not json") << false << false;
        QTest::newRow("JSON list") << true << QStringLiteral("[1]") << false << false;
    }
    // An empty userData cell means no account text is stored.
    void restoreMatrix() {
        QFETCH(bool, withToken);
        QFETCH(QString, userData);
        QFETCH(bool, keepsToken);
        QFETCH(bool, keepsUserData);
        storeSession(withToken ? std::optional<QString>(QStringLiteral("ut_stale")) : std::nullopt,
                     userData.isEmpty() ? std::nullopt : std::optional<QString>(userData));
        AuthController *auth = start();
        f->run(milliseconds(5000));
        QVERIFY(!auth->isLoggedIn());
        QCOMPARE(awaitTask(f->storage->readSecure(QLatin1String(StorageKeys::authToken))).has_value(), keepsToken);
        QCOMPARE(f->storage->read<QString>(QLatin1String(StorageKeys::userData)).has_value(), keepsUserData);
        QVERIFY(!f->views.find(QStringLiteral("Session Expired")));
    }

    // A stored token that the backend rejects ends signed out. It shows the "Session Expired"
    // warning, clears both stores and leaves the route at /home.
    void restoreWithARejectedTokenEndsSignedOut() {
        storeSession(QStringLiteral("ut_rejected"), QStringLiteral(R"({"user_name":"member","membership_status":"active"})"));
        AuthController *auth = start();
        f->run(milliseconds(5000));
        QVERIFY(!auth->isLoggedIn());
        const Notice *expired = f->views.find(QStringLiteral("Session Expired"));
        QVERIFY(expired);
        QCOMPARE(expired->text, QStringLiteral("Please login again to continue"));
        QCOMPARE(expired->background, NoticeColors::warning);
        QVERIFY(!awaitTask(f->storage->readSecure(QLatin1String(StorageKeys::authToken))));
        QVERIFY(!f->storage->read<QString>(QLatin1String(StorageKeys::userData)));
        QCOMPARE(f->views.routes, QStringList{QStringLiteral("/home")});
    }

    // As start-up wires it: the restored account refreshes its profile and then the server
    // list, which asks for the user's list.
    void restoreRefreshesTheProfileAndThenTheServerList() {
        // The first sign-in gives a valid stored session. Both controllers are then removed, and
        // only requests after the count taken here are examined.
        signedIn(kMember);
        ServiceLocator::instance().remove<AuthController>();
        ServiceLocator::instance().remove<ServerController>();
        f->run(milliseconds(100));
        const qsizetype before = f->backend.requests().size();
        AuthController *auth = start();
        f->run(milliseconds(2000));
        QVERIFY(auth->isLoggedIn());
        QStringList paths;
        const QJsonArray requests = f->backend.requests();
        for (qsizetype i = before; i < requests.size(); ++i)
            paths << requests[i].toObject().value("path").toString();
        const qsizetype profile = paths.indexOf(QStringLiteral("/custom/v1/user/profile"));
        QVERIFY(profile >= 0);
        // Searching from the profile's index shows that the server list was requested after the
        // profile.
        QVERIFY(paths.indexOf(QStringLiteral("/custom/v1/servers"), profile) > profile);
    }

    // The coins account restores with a ut_ token and 80 coins while the fake connection is active
    // and up. No disconnect has happened after 2 s, but one has after 3 s more, together with a
    // 4000 ms "Session Reset" notice on the caution colour.
    void restoreJoinsTheTokenBackAndEndsALeftoverFreeConnection() {
        // Sign in once to get a token the backend knows, then start again from the stores.
        {
            AuthController *first = signedIn(kCoins);
            QVERIFY(first->isLoggedIn());
            ServiceLocator::instance().remove<AuthController>();
            ServiceLocator::instance().remove<ServerController>();
            f->run(milliseconds(100));
        }
        f->views.notices.clear();
        connection.active = connection.up = true;
        AuthController *auth = start();
        f->run(milliseconds(2000));
        QVERIFY(auth->isLoggedIn());
        QVERIFY(auth->currentUser()->token().startsWith(QLatin1String("ut_")));
        QCOMPARE(auth->currentUser()->rewardedCoins(), 80);
        QCOMPARE(connection.disconnects, 0);
        f->run(milliseconds(3000));
        QCOMPARE(connection.disconnects, 1);
        const Notice *reset = f->views.find(QStringLiteral("Session Reset"));
        QVERIFY(reset);
        QCOMPARE(reset->durationMs, 4000);
        QCOMPARE(reset->background, NoticeColors::caution);
    }

    // The profile answer is held for 300 ms, and sign-out happens meanwhile. After waiting past
    // the delay, the refresh has finished, yet the account stays signed out and refreshing is
    // false.
    void aRefreshThatEndsAfterSignOutDoesNotBringTheAccountBack() {
        AuthController *auth = signedIn(kMember);
        f->backend.delayNext(QStringLiteral("/custom/v1/user/profile"), 300);
        bool refreshed = false;
        spawn([](AuthController *a, bool &done) -> QCoro::Task<> {
            co_await a->refreshUserProfile();
            done = true;
        }(auth, refreshed), QStringLiteral("refresh"));
        f->await(auth->logout());
        QTest::qWait(600);
        f->run(milliseconds(1000));
        QVERIFY(refreshed);
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!auth->isRefreshing());
    }

    // A single expired-status answer, held for 300 ms, arrives after sign-out. It shows no expiry
    // notice and triggers no profile request.
    void aPollThatEndsAfterSignOutShowsNothing() {
        AuthController *auth = signedIn(kMember);
        f->backend.setSwitch({{"path", "/custom/v1/user/membership/status"},
                              {"body", R"({"membership_status":"expired","is_expired":true})"}, {"delayMs", 300}, {"times", 1}});
        spawn(auth->checkMembershipStatus(), QStringLiteral("poll"));
        f->await(auth->logout());
        QTest::qWait(600);
        f->settle();
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!f->views.find(QStringLiteral("Membership Expired")));
        QVERIFY(f->backend.requests(QStringLiteral("/custom/v1/user/profile")).isEmpty());
    }

    // Sign-out with an active connection calls disconnect once. Routes were cleared beforehand, so
    // any navigation would show.
    void signOutDisconnectsFirstAndLeavesHomeAlone() {
        AuthController *auth = signedIn(kMember);
        connection.active = true;
        f->views.routes.clear();
        f->await(auth->logout());
        QCOMPARE(connection.disconnects, 1);
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(f->views.routes.isEmpty()); // already on /home
    }

    // Either success:true or code 200 counts as accepted. Otherwise the message, a generic text,
    // the status, or "Unable to create account" for a failed request is shown. Every notice lasts
    // 4000 ms.
    void registrationOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("success true") << 200 << QByteArray(R"({"success":true})") << "Success" << "Account created successfully! Please Verify your email.";
        QTest::newRow("code 200") << 200 << QByteArray(R"({"code":200})") << "Success" << "Account created successfully! Please Verify your email.";
        QTest::newRow("message") << 200 << QByteArray(R"({"message":"Name taken"})") << "Registration Failed" << "Name taken";
        QTest::newRow("nothing") << 200 << QByteArray(R"({})") << "Registration Failed" << "Registration failed";
        QTest::newRow("status 201") << 201 << QByteArray(R"({"success":true})") << "Registration Failed" << "Registration failed with status: 201";
        QTest::newRow("request failed") << 409 << QByteArray(R"({"code":"exists"})") << "Registration Failed" << "Unable to create account";
    }
    // The test switches to tab 1 first, so it can see that acceptance returns to tab 0 and queues
    // the email for verification, while a refusal stays on tab 1.
    void registrationOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, text);
        AuthController *auth = start();
        auth->switchTab(1);
        f->backend.answerRaw(QStringLiteral("/custom/v1/register"), body, status);
        f->await(auth->registerAccount(QStringLiteral("newbie"), QStringLiteral("n@halvovpn.test"), QStringLiteral("pw-123456"), true, true));
        QVERIFY(!auth->isLoggedIn());
        const Notice *notice = f->views.find(title);
        QVERIFY(notice);
        QCOMPARE(notice->text, text);
        QCOMPARE(notice->durationMs, 4000);
        const bool accepted = title == QLatin1String("Success");
        QCOMPARE(f->views.verifications, accepted ? QStringList{QStringLiteral("n@halvovpn.test")} : QStringList());
        QCOMPARE(auth->selectedTab(), accepted ? 0 : 1);
    }

    // A refusal whose body is no JSON (a proxy's HTML error page) still gets its notice.
    void refusalWithAnHtmlPageSaysTheRequestFailed_data() {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("title");
        QTest::newRow("sign-in") << false << "Login Failed";
        QTest::newRow("registration") << true << "Registration Failed";
    }
    // The backend answers with an HTML error page. Both paths must clear loading and show the
    // unreadable text on the error colour.
    void refusalWithAnHtmlPageSaysTheRequestFailed() {
        QFETCH(bool, registration);
        QFETCH(QString, title);
        AuthController *auth = start();
        f->backend.answerBadly(registration ? QStringLiteral("/custom/v1/register") : QStringLiteral("/custom/v1/login"),
                               QStringLiteral("html-502"), -1);
        if (registration)
            f->await(auth->registerAccount(QStringLiteral("newbie"), QStringLiteral("n@halvovpn.test"), QStringLiteral("pw-123456"), true, true));
        else
            f->await(auth->login(kMember, StandinBackend::password(kMember)));
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(!auth->isLoading());
        const Notice *notice = f->views.find(title);
        QVERIFY(notice);
        QCOMPARE(notice->text, kUnreadable);
        QCOMPARE(notice->background, NoticeColors::error);
    }

    // The coins account starts with 80 coins. A second deduction of 30 is refused while the first
    // is being saved, even though 50 would cover it. Once saved, the balance is 50. One update is
    // sent with eleven keys, and the stored account holds 50. A refund returns the balance to 80,
    // and a refund after sign-out does not sign the account back in.
    void coinsAreDeductedOnceAndSyncedWithTheElevenKeys() {
        AuthController *auth = signedIn(kCoins);
        bool firstDone = false;
        std::optional<AuthController::CoinDeduction> first;
        spawn([](AuthController *a, std::optional<AuthController::CoinDeduction> &out, bool &done) -> QCoro::Task<> {
            out = co_await a->deductCoins(30);
            done = true;
        }(auth, first, firstDone), QStringLiteral("first"));
        QVERIFY(!firstDone); // still being saved
        const auto second = f->await(auth->deductCoins(30));
        QVERIFY(!second); // refused while the first is saved (50 coins would have paid)
        f->run(milliseconds(100));
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
        QVERIFY(first);
        QCOMPARE(auth->currentUser()->rewardedCoins(), 50);
        const QJsonArray updates = f->backend.requests(QStringLiteral("/custom/v1/update-user"));
        QCOMPARE(updates.size(), 1);
        const QString body = updates.first().toObject().value("body").toString();
        QCOMPARE(body, QStringLiteral(R"({"userId":102,"userName":"coins","userEmail":"coins@halvovpn.test","firstName":"Carl","lastName":"Coins","membershipStatus":"inactive","activeMembershipPlan":"","lastMembershipPlan":"","membershipExpiryDate":"","lastMembershipExpiryDate":"","rewardedCoins":50})"));
        QVERIFY(f->storage->read<QString>(QLatin1String(StorageKeys::userData))->contains(QLatin1String("\"rewarded_coins\":50")));

        f->await(auth->refundCoins(*first));
        QCOMPARE(auth->currentUser()->rewardedCoins(), 80);
        f->await(auth->logout());
        f->await(auth->refundCoins(*first));
        QVERIFY(!auth->isLoggedIn());
    }

    // The status answer reports the membership as expired. A second controller is started by
    // onInit while the first remains open. Over 300 s only one periodic-refresh line is logged,
    // and the expiry notice appears; once both controllers are closed, another 300 s logs none.
    void membershipPollRunsOnceAndReportsExpiry() {
        AuthController *auth = signedIn(kMember);
        f->backend.answerRaw(QStringLiteral("/custom/v1/user/membership/status"),
                             R"({"membership_status":"expired","is_valid":false,"is_expired":true,"days_remaining":0})", 200, -1);
        // A restart registers a second controller while the first one is dropped unclosed.
        auto *second = new AuthController;
        // Handed to the fixture's owned list rather than put in the locator, so both controllers
        // exist at once.
        f->owned.append(second);
        second->setConnectionHooks(connection.hooks());
        second->setServerListHooks(LocatorHooks::serverList());
        second->onInit();
        f->run(milliseconds(1000));
        QVERIFY(second->isLoggedIn());
        f->log.clear();
        f->run(milliseconds(300 * 1000));
        QCOMPARE(f->log.lines().filter(QStringLiteral("Periodic refresh")).size(), 1);
        QVERIFY(f->views.find(QStringLiteral("Membership Expired")));
        auth->onClose();
        second->onClose();
        f->log.clear();
        f->run(milliseconds(300 * 1000));
        QVERIFY(f->log.lines().filter(QStringLiteral("Periodic refresh")).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(AuthControllerTest)
#include "tst_authcontroller.moc"
