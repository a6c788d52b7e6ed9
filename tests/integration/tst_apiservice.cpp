/*
 * Checks how ApiService builds requests and applies its retry policy against the fixture backend
 * over loopback, with the manual clock supplying time. init() builds a fresh BackendFixture and
 * then a new ApiService, since construction needs the storage the fixture registers. cleanup()
 * deletes the service before the fixture. Tests usually sign a user in through the fixture, queue
 * failures or delays on a path, and then inspect the recorded requests (path, query, method,
 * headers, body) through headersOf and bodyOf. The pauses the service asked for are read back
 * through world->waits().
 */
#include "app/backend/apiservice.h"
#include "support/backendfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

// Lets std::vector<qint64> serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {
const QString kProfile = QStringLiteral("/custom/v1/user/profile");
const QString kServers = QStringLiteral("/custom/v1/servers");

// QJsonValue::toObject yields an empty object for a non-object, so a request without headers reads
// as having none.
QJsonObject headersOf(const QJsonValue &request) { return request.toObject().value("headers").toObject(); }
// Yields an empty string when the recorded request had no body.
QString bodyOf(const QJsonValue &request) { return request.toObject().value("body").toString(); }
} // namespace

// ApiService against the stand-in backend over loopback, under virtual time.
class ApiServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> world;
    // Owned by the test: created in init and deleted in cleanup; emptyAddressServiceFails replaces
    // it.
    ApiService *api = nullptr;

private slots:
    // The fixture comes first because the ApiService constructor looks up storage, as
    // constructingWithoutStorageFails shows.
    void init() {
        world = std::make_unique<BackendFixture>();
        QVERIFY(world->backend.isRunning());
        api = new ApiService;
    }
    void cleanup() {
        delete api;
        world.reset();
    }

    // After the locator is cleared, the constructor throws AppError instead of building a service
    // without storage.
    void constructingWithoutStorageFails() {
        ServiceLocator::instance().reset();
        QVERIFY_THROWS_EXCEPTION(AppError, ApiService());
    }

    // The login sends the version code "11" but no authorization. The later profile request
    // carries both, with the bearer equal to the token signIn stored.
    void signInCarriesTheVersionCodeButNoAuthorization() {
        const QString token = world->signIn(QStringLiteral("member"));
        const HttpResponse answer = awaitNetworkTask(
            api->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))), world->clock);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.toObject().value("token").isString());

        const QJsonArray sent = world->backend.requests(QStringLiteral("/custom/v1/login"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!headersOf(sent[0]).contains("authorization"));
        QCOMPARE(headersOf(sent[0]).value("x-app-version-code").toString(), QStringLiteral("11"));

        // Any other user request is signed with the stored token, read anew each time.
        awaitNetworkTask(api->getUserProfile(), world->clock);
        const QJsonObject profileHeaders = headersOf(world->backend.requests(kProfile).first());
        QCOMPARE(profileHeaders.value("authorization").toString(), QStringLiteral("Bearer ") + token);
        QCOMPARE(profileHeaders.value("x-app-version-code").toString(), QStringLiteral("11"));
    }

    // Registration goes without the user's token. Its body keeps a fixed key order and adds the
    // terms and privacy versions "1.0" after the two acceptance flags.
    void registrationAlsoGoesWithoutTheUserToken() {
        world->signIn(QStringLiteral("member"));
        awaitNetworkTask(api->registerAccount(QStringLiteral("newbie"), QStringLiteral("newbie@halvovpn.test"),
                                              QStringLiteral("newbie-Pa55-0000"), true, true),
                         world->clock);
        const QJsonValue sent = world->backend.requests(QStringLiteral("/custom/v1/register")).first();
        QVERIFY(!headersOf(sent).contains("authorization"));
        QCOMPARE(bodyOf(sent), QStringLiteral(R"({"username":"newbie","email":"newbie@halvovpn.test","password":"newbie-Pa55-0000",)"
                                              R"("accepted_terms":true,"accepted_privacy":true,"terms_version":"1.0","privacy_version":"1.0"})"));
    }

    // Each failure is queued for one request, in order. Worked numbers: 429 pauses start at 7 s
    // and grow by 2 s (7, 9, 11). 5xx pauses double from 1 s (1, 2, 4), and the status reported is
    // the first error's, 500, not the last one's, 502. The four 4xx statuses are sent once, with
    // no pause.
    void retryPolicy_data() {
        QTest::addColumn<QList<int>>("failures");
        QTest::addColumn<int>("finalStatus");
        QTest::addColumn<std::vector<qint64>>("waits");
        QTest::addColumn<int>("sent");
        QTest::newRow("429 then success waits 7 s") << QList<int>{429} << 200 << std::vector<qint64>{7000} << 2;
        QTest::newRow("429 four times waits 7, 9, 11 s") << QList<int>{429, 429, 429, 429} << 429
                                                        << std::vector<qint64>{7000, 9000, 11000} << 4;
        QTest::newRow("500 four times: waits 1, 2, 4 s and the first error")
            << QList<int>{500, 503, 503, 502} << 500 << std::vector<qint64>{1000, 2000, 4000} << 4;
        QTest::newRow("second retry succeeds") << QList<int>{502, 503} << 200 << std::vector<qint64>{1000, 2000} << 3;
        QTest::newRow("401 sent once") << QList<int>{401} << 401 << std::vector<qint64>{} << 1;
        QTest::newRow("403 sent once") << QList<int>{403} << 403 << std::vector<qint64>{} << 1;
        QTest::newRow("404 sent once") << QList<int>{404} << 404 << std::vector<qint64>{} << 1;
        QTest::newRow("422 sent once") << QList<int>{422} << 422 << std::vector<qint64>{} << 1;
    }
    // A final failure arrives as a thrown HttpRequestError, so the status is taken from either the
    // response or the error.
    void retryPolicy() {
        QFETCH(QList<int>, failures);
        QFETCH(int, finalStatus);
        QFETCH(std::vector<qint64>, waits);
        QFETCH(int, sent);
        world->signIn(QStringLiteral("member"));
        // One failNext per status keeps each queued failure to a single request.
        for (int status : failures)
            world->backend.failNext(kProfile, status, 1);

        int status = 0;
        try {
            status = awaitNetworkTask(api->getUserProfile(), world->clock).status;
        } catch (const HttpRequestError &error) {
            status = error.status();
        }
        QCOMPARE(status, finalStatus);
        QCOMPARE(world->waits(), waits);
        QCOMPARE(world->backend.requests(kProfile).size(), sent);
    }

    // Each of the four attempts is held back for 60 s, so every attempt ends on its receive
    // time-out, and the first such error is the one reported.
    void silentServerTimesOutFourTimesAndGivesTheFirstError() {
        world->signIn(QStringLiteral("member"));
        world->backend.delayNext(kProfile, 60000, 4);
        std::optional<HttpRequestError> failure;
        bool done = false;
        // The coroutine receives the service and both outputs as parameters, which are stored in
        // its frame, and it sets finished only after the error, if any, has been copied.
        spawn([](ApiService *service, std::optional<HttpRequestError> &out, bool &finished) -> QCoro::Task<> {
            try {
                co_await service->getUserProfile();
            } catch (const HttpRequestError &error) {
                out = error;
            }
            finished = true;
        }(api, failure, done), QStringLiteral("silent server"));

        // Every attempt arms two time-outs of the request's length: its connect time-out at the
        // start and its receive time-out once the client knows the request is out.
        const qint64 timeout = AppConstants::getTimeoutDuration().count();
        // Counts the requested delays equal to the request time-out; each attempt adds two.
        const auto timeoutsArmed = [&] {
            const std::vector<qint64> &delays = world->clock.requestedDelays();
            return int(std::count(delays.begin(), delays.end(), timeout));
        };
        const qint64 start = world->clock.elapsedMs();
        // Per attempt: wait until the request is recorded, wait until both its time-outs are
        // armed, pass 8 s so the receive time-out fires, and wait until nothing is in flight. Only
        // then comes the retry pause, 1000 << (sent - 1), which gives 1, 2 and 4 s; no pause
        // follows the fourth attempt.
        for (int sent = 1; sent <= 4; ++sent) {
            // Each attempt reaches the server, then waits out its 8 s receive time-out.
            QTRY_COMPARE_WITH_TIMEOUT(world->backend.requests(kProfile).size(), sent, kHangLimitMs);
            QTRY_COMPARE_WITH_TIMEOUT(timeoutsArmed(), 2 * sent, kHangLimitMs);
            world->clock.advance(milliseconds(8000));
            QTRY_COMPARE_WITH_TIMEOUT(HttpClient::requestsInFlight(), 0, kHangLimitMs);
            if (sent < 4)
                world->clock.advance(milliseconds(1000 << (sent - 1)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, kHangLimitMs);
        QVERIFY(failure.has_value());
        // The kind and text come from the first attempt's error, which is also a receive time-out.
        QCOMPARE(failure->kind(), HttpRequestError::Kind::ReceiveTimeout);
        QVERIFY(failure->text().contains(QStringLiteral("Receive timeout")));
        QCOMPARE(world->waits(), (std::vector<qint64>{1000, 2000, 4000}));
        // Four 8 s time-outs plus pauses of 1, 2 and 4 s: 8000+1000+8000+2000+8000+4000+8000 =
        // 39,000 ms of clock time.
        QCOMPARE(world->clock.elapsedMs() - start, qint64(8000 + 1000 + 8000 + 2000 + 8000 + 4000 + 8000));
    }

    // One 500 on update-user: the resend must carry the same body, bearer and version code as the
    // first attempt.
    void retryRepeatsTheBodyAndHeaders() {
        world->signIn(QStringLiteral("coins"));
        world->backend.failNext(QStringLiteral("/custom/v1/update-user"), 500, 1);
        // The expected body lists rewardedCoins before firstName, the order in which set() was
        // called.
        OrderedJson data = OrderedJson::object();
        data.set(QStringLiteral("rewardedCoins"), 30);
        data.set(QStringLiteral("firstName"), QStringLiteral("Carl"));
        QCOMPARE(awaitNetworkTask(api->updateUserProfile(data), world->clock).status, 200);
        const QJsonArray sent = world->backend.requests(QStringLiteral("/custom/v1/update-user"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(bodyOf(sent[0]), QStringLiteral(R"({"rewardedCoins":30,"firstName":"Carl"})"));
        QCOMPARE(bodyOf(sent[1]), bodyOf(sent[0]));
        QCOMPARE(headersOf(sent[1]).value("authorization"), headersOf(sent[0]).value("authorization"));
        QCOMPARE(headersOf(sent[1]).value("x-app-version-code"), headersOf(sent[0]).value("x-app-version-code"));
    }

    // The first attempt uses the user's bearer and the query platform=windows. After one 500, the
    // list is sent once more with the stored service token, after a single 1 s pause, and the
    // answer is an object.
    void failedServerListIsResentOnceWithTheServiceToken() {
        const QString userToken = world->signIn(QStringLiteral("free"));
        const QString serviceToken = world->storeServiceToken();
        world->backend.failNext(kServers, 500, 1);

        const HttpResponse answer = awaitNetworkTask(api->getAvailableServers(), world->clock);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.isObject()); // the service account's answer shape

        const QJsonArray sent = world->backend.requests(kServers);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].toObject().value("query").toString(), QStringLiteral("platform=windows"));
        QCOMPARE(headersOf(sent[0]).value("authorization").toString(), QStringLiteral("Bearer ") + userToken);
        QCOMPARE(headersOf(sent[1]).value("authorization").toString(), QStringLiteral("Bearer ") + serviceToken);
        QCOMPARE(world->waits(), std::vector<qint64>{1000});
    }

    // A retry on the service-token client passes its 401 log, only not the retry policy again.
    void aRefusedServiceTokenOnARetryIsLogged() {
        // The stored service token is one the backend refuses. The final error is the first 500,
        // four requests reach the list path, and the expired-token line is logged three times.
        world->signIn(QStringLiteral("free"));
        awaitTask(world->storage->writeAdminToken(QStringLiteral("revoked-service-token")));
        world->backend.failNext(kServers, 500, 1);
        LogCapture log;
        try {
            awaitNetworkTask(api->getAvailableServers(), world->clock);
            QFAIL("expected an error");
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.status(), 500); // the first error
        }
        QCOMPARE(log.lines().filter(QStringLiteral("🚨 [API] Admin token expired for: /custom/v1/servers")).size(), 3);
        QCOMPARE(world->backend.requests(kServers).size(), 4);
    }

    // Without a stored service token, the resend after a 503 goes with the user's bearer again.
    void failedServerListWithoutServiceTokenKeepsTheUserHeaders() {
        const QString userToken = world->signIn(QStringLiteral("free"));
        world->backend.failNext(kServers, 503, 1);
        QCOMPARE(awaitNetworkTask(api->getAvailableServers(), world->clock).status, 200);
        const QJsonArray sent = world->backend.requests(kServers);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(headersOf(sent[1]).value("authorization").toString(), QStringLiteral("Bearer ") + userToken);
    }

    // Connection registration leaves out empty optional fields and always adds platform "windows".
    // When given, real_ip, country and city follow server_name in that order.
    void requestBodiesFollowTheCatalogue() {
        world->signIn(QStringLiteral("member"));
        ConnectionRegistration bare;
        bare.deviceId = QStringLiteral("3f2b8c1e-6a4d-4c1b-9e7f-1a2b3c4d5e6f");
        bare.deviceName = QStringLiteral("Windows PC");
        bare.serverId = 2;
        bare.serverName = QStringLiteral("Amsterdam 1");
        bare.country = QString(); // empty counts as not given
        awaitNetworkTask(api->registerConnection(bare), world->clock);
        ConnectionRegistration full = bare;
        full.realIp = QStringLiteral("198.51.100.23");
        full.country = QStringLiteral("Netherlands");
        full.city = QStringLiteral("Amsterdam");
        awaitNetworkTask(api->registerConnection(full), world->clock);
        const QJsonArray registrations = world->backend.requests(QStringLiteral("/custom/v1/connection/register"));
        QCOMPARE(bodyOf(registrations[0]),
                 QStringLiteral(R"({"device_id":"3f2b8c1e-6a4d-4c1b-9e7f-1a2b3c4d5e6f","device_name":"Windows PC",)"
                                R"("platform":"windows","server_id":2,"server_name":"Amsterdam 1"})"));
        QVERIFY(bodyOf(registrations[1]).endsWith(
            QStringLiteral(R"("server_name":"Amsterdam 1","real_ip":"198.51.100.23","country":"Netherlands","city":"Amsterdam"})")));

        // An empty plan sends "{}"; a plan given is sent as selected_plan.
        awaitNetworkTask(api->generateBridgeToken(QString()), world->clock);
        awaitNetworkTask(api->generateBridgeToken(QStringLiteral("1_month")), world->clock);
        const QJsonArray bridges = world->backend.requests(QStringLiteral("/custom/v1/generate-bridge-token"));
        QCOMPARE(bodyOf(bridges[0]), QStringLiteral("{}"));
        QCOMPARE(bodyOf(bridges[1]), QStringLiteral(R"({"selected_plan":"1_month"})"));

        // Here the backend answers 404 for device 42; that answer is not retried, and the request
        // is a POST with an empty body.
        try {
            awaitNetworkTask(api->disconnectOtherDevice(42), world->clock);
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.status(), 404);
        }
        const QJsonArray other = world->backend.requests(QStringLiteral("/custom/v1/connection/disconnect/42"));
        QCOMPARE(other.size(), 1);
        QCOMPARE(other[0].toObject().value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(bodyOf(other[0]), QString());
    }

    // Each listed endpoint must answer 200 and be requested exactly once. The reset code is read
    // from the backend's own record for the user.
    void everyEndpointReachesItsPath() {
        world->signIn(QStringLiteral("member"));
        const QString email = QStringLiteral("member@halvovpn.test");
        const QString code = StandinBackend::user(QStringLiteral("member")).value("reset_code").toString();
        // Pairs a path with a factory, so each request is made only when the loop calls run, one
        // call at a time.
        struct Call {
            QString path;
            std::function<QCoro::Task<HttpResponse>()> run;
        };
        const std::vector<Call> calls = {
            {QStringLiteral("/custom/v1/user/membership/status"), [&] { return api->checkMembershipStatus(); }},
            {QStringLiteral("/custom/v1/connection/active"), [&] { return api->getActiveConnections(); }},
            {QStringLiteral("/custom/v1/connection/check-limit"), [&] { return api->checkDeviceLimit(); }},
            {QStringLiteral("/custom/v1/membership-plans"), [&] { return api->getMembershipPlans(); }},
            {QStringLiteral("/custom/v1/legal/documents"), [&] { return api->getLegalDocuments(); }},
            {QStringLiteral("/custom/v1/client/social-links"), [&] { return api->getSocialLinks(); }},
            {QStringLiteral("/password-reset/v1/initiate"), [&] { return api->initiatePasswordReset(email); }},
            {QStringLiteral("/password-reset/v1/verify"), [&] { return api->verifyResetCode(email, code); }},
            {QStringLiteral("/password-reset/v1/set-password"),
             [&] { return api->setNewPassword(email, QStringLiteral("member-New-Pa55-77")); }},
        };
        for (const Call &call : calls) {
            const HttpResponse answer = awaitNetworkTask(call.run(), world->clock);
            QVERIFY2(answer.status == 200, qPrintable(call.path));
            QCOMPARE(world->backend.requests(call.path).size(), 1);
        }
    }

    // The IP and location lookups carry neither the user's bearer nor the version code. The IP
    // lookup asks for format=json, and the location path embeds the queried address.
    void lookupsGoOnTheirOwnClients() {
        world->signIn(QStringLiteral("member"));
        const HttpResponse ip = awaitNetworkTask(api->getCurrentIP(), world->clock);
        QCOMPARE(ip.body.toObject().value("ip").toString(), QStringLiteral("198.51.100.23"));
        const HttpResponse geo = awaitNetworkTask(api->getGeoIPInfo(QStringLiteral("203.0.113.10")), world->clock);
        QCOMPARE(geo.body.toObject().value("country_code").toString(), QStringLiteral("DE"));

        const QJsonValue ipRequest = world->backend.requests(QStringLiteral("/ipify")).first();
        QCOMPARE(ipRequest.toObject().value("query").toString(), QStringLiteral("format=json"));
        QVERIFY(!headersOf(ipRequest).contains("authorization"));
        QVERIFY(!headersOf(ipRequest).contains("x-app-version-code"));
        const QJsonValue geoRequest = world->backend.requests(QStringLiteral("/geoip/203.0.113.10/json/")).first();
        QVERIFY(!headersOf(geoRequest).contains("authorization"));
        QVERIFY(!headersOf(geoRequest).contains("x-app-version-code"));
    }

    // A 500 from the lookup is thrown at once after one request. Every delay asked of the clock
    // equals the lookup's 18 s time-out, so no retry pause was requested.
    void lookupFailuresAreNotRetried() {
        world->backend.failNext(QStringLiteral("/ipify"), 500, 1);
        QVERIFY_THROWS_EXCEPTION(HttpRequestError, awaitNetworkTask(api->getCurrentIP(), world->clock));
        QCOMPARE(world->backend.requests(QStringLiteral("/ipify")).size(), 1);
        // Only the lookup's own 18 s time-outs were asked of the clock, no pause.
        for (qint64 delay : world->clock.requestedDelays())
            QCOMPARE(delay, qint64(18000));
    }

    // Each row is something other than a literal IPv4 address: traversal, a trailing path, a host
    // name, a query, an empty value, or an octet of 256.
    void onlyALiteralAddressEntersTheLocationUrl_data() {
        QTest::addColumn<QString>("ip");
        QTest::newRow("path traversal") << QStringLiteral("../../custom/v1/user/profile");
        QTest::newRow("address with a path") << QStringLiteral("203.0.113.10/json/?x=");
        QTest::newRow("host name") << QStringLiteral("evil.example");
        QTest::newRow("query") << QStringLiteral("1.2.3.4?callback=x");
        QTest::newRow("empty") << QString();
        QTest::newRow("octet above 255") << QStringLiteral("203.0.113.256");
    }
    // Rejection happens before any request is made: AppError is thrown, and the backend records
    // nothing at all.
    void onlyALiteralAddressEntersTheLocationUrl() {
        QFETCH(QString, ip);
        QVERIFY_THROWS_EXCEPTION(AppError, awaitNetworkTask(api->getGeoIPInfo(ip), world->clock));
        QVERIFY(world->backend.requests().isEmpty());
    }

    // A new fixture with the address-lookup URL set empty, and a new ApiService so the empty
    // setting is read. The lookup then fails with HttpRequestError.
    void emptyAddressServiceFails() {
        world.reset();
        world = std::make_unique<BackendFixture>(QByteArrayLiteral("IPIFY_URL=\n"));
        delete api;
        api = new ApiService;
        QVERIFY_THROWS_EXCEPTION(HttpRequestError, awaitNetworkTask(api->getCurrentIP(), world->clock));
    }
};

QTEST_GUILESS_MAIN(ApiServiceTest)
#include "tst_apiservice.moc"
