#include "app/backend/versioncheckservice.h"
#include "support/backendfixture.h"

namespace {
const QString kPath = QStringLiteral("/halvovpn/v1/app/version-check");
} // namespace

// The start-up version check against the stand-in backend: it blocks only on a well-formed
// "update_required" answer and fails open on everything else.
class VersionCheckServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> world;
    std::unique_ptr<VersionCheckService> service;

    // extraEnv goes to the fixture, so settings such as BASE_URL are in place before the service
    // is created and initialised.
    void start(const QByteArray &extraEnv = {}) {
        world = std::make_unique<BackendFixture>(extraEnv);
        QVERIFY(world->backend.isRunning());
        service = std::make_unique<VersionCheckService>();
        service->onInit();
    }

    // Waits for the check on the fixture's clock, so it only works after start().
    VersionCheckResult check() { return awaitNetworkTask(service->checkVersion(), world->clock); }

private slots:
    void cleanup() {
        // The service goes before the fixture it was built against.
        service.reset();
        world.reset();
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("body"); // empty: the stand-in's own answer
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("updateUrl");
        QTest::addColumn<qint64>("minimumCode");
        QTest::addColumn<QString>("minimumName");
        QTest::addColumn<QString>("logLine");
        const QString pleaseUpdate = QStringLiteral("Please update HalvoVPN to continue.");
        const QString acceptable = QStringLiteral("✅ [VERSION_CHECK] Version is acceptable");
        const QString unexpected = QStringLiteral("⚠️ [VERSION_CHECK] Unexpected error — failing open: ");
        QTest::newRow("ok") << QByteArray() << 200 << false << "" << "" << qint64(0) << "" << acceptable;
        QTest::newRow("empty object") << QByteArray("{}") << 200 << false << "" << "" << qint64(0) << "" << acceptable;
        QTest::newRow("null status") << QByteArray(R"({"status":null})") << 200 << false << "" << "" << qint64(0) << ""
                                     << acceptable;
        // With only the status, the message takes its default and the other fields stay empty or
        // 0, so the log line ends at "minimum=" with nothing after it.
        QTest::newRow("only update_required")
            << QByteArray(R"({"status":"update_required"})") << 200 << true << pleaseUpdate << "" << qint64(0) << ""
            << QStringLiteral("🚫 [VERSION_CHECK] Update required — minimum=");
        QTest::newRow("full update_required")
            << QByteArray(R"({"status":"update_required","message":"Get 2.0","update_url":"https://get.example/x",)"
                          R"("minimum_version_code":12,"minimum_version_name":"2.0.1"})")
            << 200 << true << "Get 2.0" << "https://get.example/x" << qint64(12) << "2.0.1"
            << QStringLiteral("🚫 [VERSION_CHECK] Update required — minimum=2.0.1");
        // An explicit null counts as absent and takes the same defaults as a missing field.
        QTest::newRow("nulls take defaults")
            << QByteArray(R"({"status":"update_required","message":null,"update_url":null,"minimum_version_code":null})")
            << 200 << true << pleaseUpdate << "" << qint64(0) << "" << QStringLiteral("🚫 [VERSION_CHECK] Update required");
        // A field of the wrong type, such as the code as the text "12" or as 12.5, is not coerced:
        // the whole answer fails open instead of blocking.
        QTest::newRow("code as text") << QByteArray(R"({"status":"update_required","minimum_version_code":"12"})") << 200
                                      << false << "" << "" << qint64(0) << "" << unexpected;
        QTest::newRow("code with a fraction")
            << QByteArray(R"({"status":"update_required","minimum_version_code":12.5})") << 200 << false << "" << ""
            << qint64(0) << "" << unexpected;
        QTest::newRow("message not text") << QByteArray(R"({"status":"update_required","message":7})") << 200 << false
                                          << "" << "" << qint64(0) << "" << unexpected;
        QTest::newRow("status not text") << QByteArray(R"({"status":true})") << 200 << false << "" << "" << qint64(0)
                                         << "" << unexpected;
        // Valid JSON that is not an object (a list or a bare string) is an unexpected error, not a
        // bad answer.
        QTest::newRow("a list") << QByteArray("[1]") << 200 << false << "" << "" << qint64(0) << "" << unexpected;
        // Only a body that does not parse at all is logged as "Bad answer".
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << false << "" << "" << qint64(0) << ""
                                  << QStringLiteral("⚠️ [VERSION_CHECK] API error (Bad answer) — failing open: ");
        QTest::newRow("a JSON text") << QByteArray(R"("update_required")") << 200 << false << "" << "" << qint64(0)
                                     << "" << unexpected;
        QTest::newRow("empty body") << QByteArray(" ") << 200 << false << "" << "" << qint64(0) << ""
                                    << QStringLiteral("⚠️ [VERSION_CHECK] Unexpected response — failing open");
        // Only a 200 is read. A blocking body still passes under 201 (unexpected response) and
        // under 500 (API error).
        QTest::newRow("201") << QByteArray(R"({"status":"update_required"})") << 201 << false << "" << "" << qint64(0)
                             << "" << QStringLiteral("⚠️ [VERSION_CHECK] Unexpected response — failing open");
        QTest::newRow("500") << QByteArray(R"({"status":"update_required"})") << 500 << false << "" << "" << qint64(0)
                             << "" << QStringLiteral("⚠️ [VERSION_CHECK] API error (Bad answer) — failing open: ");
    }
    void answers() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, blocked);
        QFETCH(QString, message);
        QFETCH(QString, updateUrl);
        QFETCH(qint64, minimumCode);
        QFETCH(QString, minimumName);
        QFETCH(QString, logLine);
        start();
        // Only a non-empty body overrides the endpoint.
        if (!body.isEmpty())
            world->backend.answerRaw(kPath, body, status);
        // The capture starts before the check so that the "Checking" line with platform and
        // version code is recorded.
        LogCapture log;
        const VersionCheckResult result = check();
        QCOMPARE(result, VersionCheckResult(blocked, message, updateUrl, minimumCode, minimumName));
        QVERIFY2(log.contains(logLine), qPrintable(log.joined()));
        QVERIFY(log.contains(QStringLiteral("🔍 [VERSION_CHECK] Checking — platform=windows, version_code=11")));
        // Never retried, whatever the answer.
        QCOMPARE(world->backend.requests(kPath).size(), 1);
    }

    void standInAboveThisBuildBlocksWithItsFields() {
        start();
        world->backend.setMinimumVersionCode(12);
        const VersionCheckResult result = check();
        const QJsonObject version = StandinBackend::fixtures().value("version").toObject();
        QCOMPARE(result, VersionCheckResult(true, version.value("message").toString(),
                                            version.value("update_url").toString(), 12,
                                            version.value("minimum_version_name").toString()));
    }

    void requestCarriesOnlyPlatformAndVersionCode() {
        start();
        // A signed-in member with a stored service token has credentials to offer. The missing
        // authorization and version headers therefore show that the check sends none; the version
        // travels only in the query.
        world->signIn(QStringLiteral("member"));
        world->storeServiceToken();
        check();
        const QJsonArray sent = world->backend.requests(kPath);
        QCOMPARE(sent.size(), 1);
        const QJsonObject request = sent.first().toObject();
        QCOMPARE(request.value("method").toString(), QStringLiteral("GET"));
        const QUrlQuery query(request.value("query").toString());
        QCOMPARE(query.queryItemValue("platform"), QStringLiteral("windows"));
        QCOMPARE(query.queryItemValue("version_code"), QStringLiteral("11"));
        const QJsonObject headers = request.value("headers").toObject();
        QVERIFY(!headers.contains("authorization"));
        QVERIFY(!headers.contains("x-app-version-code"));
    }

    void silentBackendTimesOutAfterEightSecondsAndPasses() {
        start();
        // The 60 s delay is far beyond the 8 s time-out, so only the time-out can end the check.
        world->backend.delayNext(kPath, 60000);
        LogCapture log;
        std::optional<VersionCheckResult> result;
        // Run as a spawned task rather than through check(), so the test can move the clock by
        // hand while the request is pending. result stays empty until the coroutine returns.
        spawn([](VersionCheckService *s, std::optional<VersionCheckResult> &out) -> QCoro::Task<> {
            out = co_await s->checkVersion();
        }(service.get(), result), QStringLiteral("version check"));
        QTRY_COMPARE_WITH_TIMEOUT(world->backend.requests(kPath).size(), 1, kHangLimitMs);
        // Only the answer is missing once the client arms its receive time-out.
        QTRY_VERIFY_WITH_TIMEOUT(std::count(world->clock.requestedDelays().begin(), world->clock.requestedDelays().end(), 8000) >= 2, kHangLimitMs);
        // This is 1 ms short of the time-out. qWait(20) gives anything the advance triggered real
        // time to land, so an empty result shows nothing fired before 8000 ms.
        world->clock.advance(milliseconds(7999));
        QTest::qWait(20);
        QVERIFY(!result);
        // Reaching exactly 8000 ms ends the check, and it fails open with a pass.
        world->clock.advance(milliseconds(1));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kHangLimitMs);
        QCOMPARE(*result, VersionCheckResult::pass());
        QVERIFY2(log.contains(QStringLiteral("⚠️ [VERSION_CHECK] API error (Receive timeout) — failing open: ")),
                 qPrintable(log.joined()));
    }

    void unreachableBackendPasses() {
        start("BASE_URL=http://127.0.0.1:9\n");
        LogCapture log;
        QCOMPARE(check(), VersionCheckResult::pass());
        QVERIFY2(log.contains(QStringLiteral("⚠️ [VERSION_CHECK] API error (")), qPrintable(log.joined()));
    }
};

QTEST_MAIN(VersionCheckServiceTest)
#include "tst_versioncheckservice.moc"
