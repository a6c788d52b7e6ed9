/*
 * Drives the admin, user API, connection-tracking and password-reset calls against StandinBackend
 * while a LogCapture records every log line. Each password, reset code, token and device id that
 * passes through, including the refused ones, is collected into a list. Forced 500, 502 and 401
 * answers, a refused sign-in, a refused code and a clock advance make the retry, refresh and
 * heartbeat paths write to the log as well. The test then checks that those paths were logged and
 * that no collected value appears anywhere in the joined log.
 */
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "support/backendfixture.h"

#include <QJsonArray>

// A full run of the backend services against the stand-in, failures and retries included:
// the captured log must not hold any of the secrets that passed through it.
class BackendLogSecretsTest : public QObject {
    Q_OBJECT

private slots:
    void fullFlowLogsNoSecret() {
        BackendFixture world;
        QVERIFY(world.backend.isRunning());
        // The capture starts before the first service call, so every line the run produces is
        // included in the final scan.
        LogCapture log;
        QStringList secrets;
        const QJsonObject fixtures = StandinBackend::fixtures();
        secrets << fixtures.value("service_account").toObject().value("password").toString();
        for (const QJsonValue &user : fixtures.value("users").toArray())
            secrets << user.toObject().value("password").toString() << user.toObject().value("reset_code").toString();

        AdminService admin(world.storage);
        awaitNetworkTask(admin.initializeAdminServices(), world.clock);
        // This is the token from initialization; it is read again after the forced 401, so both
        // the first and the refreshed admin token are checked.
        secrets << *awaitTask(world.storage->readAdminToken());

        auto *api = ServiceLocator::instance().put<ApiService>(new ApiService);
        auto &clock = world.clock;
        const QString password = StandinBackend::password(QStringLiteral("member"));

        try {
            // This sign-in is expected to be refused. The error text is logged on purpose, so
            // whatever errorText renders is also covered by the scan.
            awaitNetworkTask(api->login(QStringLiteral("member"), QStringLiteral("not-the-Pa55word")), clock);
        } catch (const HttpRequestError &error) {
            logLine(QStringLiteral("❌ [TEST] Sign-in refused: ") + errorText(error));
        }
        // Wrong inputs are collected too: a rejected password that reached the log would leak just
        // as much as an accepted one.
        secrets << QStringLiteral("not-the-Pa55word");
        const HttpResponse signedIn = awaitNetworkTask(api->login(QStringLiteral("member"), password), clock);
        const QString userToken = signedIn.body.toObject().value("token").toString();
        QVERIFY(!userToken.isEmpty());
        secrets << userToken;
        // The user token is stored before the profile, server and bridge calls below run.
        awaitTask(world.storage->writeSecure(QString::fromLatin1(StorageKeys::authToken), userToken));

        awaitNetworkTask(api->registerAccount(QStringLiteral("newbie"), QStringLiteral("newbie@halvovpn.test"),
                                              QStringLiteral("newbie-Secret-9931"), true, true),
                         clock);
        secrets << QStringLiteral("newbie-Secret-9931");

        // failNext makes the next request to that path fail with the given status. The 500 and 502
        // drive the retry line asserted at the end, and the 401 on the admin server fetch drives
        // the token-refresh line.
        world.backend.failNext(QStringLiteral("/custom/v1/user/profile"), 500, 1);
        awaitNetworkTask(api->getUserProfile(), clock);
        world.backend.failNext(QStringLiteral("/custom/v1/servers"), 502, 1);
        awaitNetworkTask(api->getAvailableServers(), clock);
        world.backend.failNext(QStringLiteral("/custom/v1/servers"), 401, 1);
        QVERIFY(awaitNetworkTask(admin.fetchAllServers(), clock).has_value());
        secrets << *awaitTask(world.storage->readAdminToken());

        ConnectionTrackingService tracking(world.deviceIds.get());
        QVERIFY(awaitNetworkTask(tracking.registerConnection(QStringLiteral("Amsterdam"), QStringLiteral("Netherlands"),
                                                             QStringLiteral("198.51.100.23"), 2,
                                                             QStringLiteral("Amsterdam 1")),
                                 clock));
        secrets << *tracking.sessionToken() << awaitTask(world.deviceIds->getOrCreateDeviceId());
        // Advances ManualClock by 31 s while the session is registered; the heartbeat assertion at
        // the end depends on this wait.
        runFor(clock, milliseconds(31000));
        awaitNetworkTask(tracking.getActiveConnections(), clock);
        awaitNetworkTask(tracking.getDeviceLimitInfo(), clock);
        QVERIFY(awaitNetworkTask(tracking.disconnect(), clock));

        const HttpResponse bridge = awaitNetworkTask(api->generateBridgeToken(QStringLiteral("1_month")), clock);
        secrets << bridge.body.toObject().value("bridge_token").toString();

        const QString email = QStringLiteral("member@halvovpn.test");
        awaitNetworkTask(api->initiatePasswordReset(email), clock);
        try {
            awaitNetworkTask(api->verifyResetCode(email, QStringLiteral("999999")), clock);
        } catch (const HttpRequestError &error) {
            logLine(QStringLiteral("❌ [TEST] Code refused: ") + errorText(error));
        }
        // The correct reset code comes from the fixture user after the wrong 999999 was refused.
        awaitNetworkTask(api->verifyResetCode(email, StandinBackend::user(QStringLiteral("member")).value("reset_code").toString()),
                         clock);
        awaitNetworkTask(api->setNewPassword(email, QStringLiteral("member-Fresh-Pa55-42")), clock);
        secrets << QStringLiteral("999999") << QStringLiteral("member-Fresh-Pa55-42");

        admin.onClose();

        // The run was logged...
        QVERIFY(log.contains(QStringLiteral("⏳ [API] Retrying request (1/3) after 1s...")));
        QVERIFY(log.contains(QStringLiteral("🚨 [ADMIN] Admin token expired or invalid, attempting refresh...")));
        QVERIFY(log.contains(QStringLiteral("💓 [CONNECTION_TRACKING] Heartbeat sent successfully")));
        // ...and none of its secrets reached a line.
        const QString all = log.joined();
        for (const QString &secret : secrets) {
            // QString::contains with an empty string matches any text, so an absent fixture field
            // fails here instead of failing the leak check for every log.
            QVERIFY(!secret.isEmpty());
            // The failure message gives only the secret's length, so the test output never prints
            // the secret itself.
            QVERIFY2(!all.contains(secret), qPrintable(QStringLiteral("leaked a secret of %1 characters").arg(secret.size())));
        }
    }
};

QTEST_GUILESS_MAIN(BackendLogSecretsTest)
#include "tst_backendlogsecrets.moc"
