/*
 * Checks the device identifier service over a test store: the first call creates a version 4 UUID
 * that later calls and later instances read back, and the name is "Windows PC". Overlapping first
 * calls, started through the Overlapping helper without being awaited, must all get the single
 * identifier that was stored. A store failure must reach every waiting caller and let the next
 * call retry. The identifier must be masked in every log line.
 */
#include "app/core/logger.h"
#include "app/storage/deviceidservice.h"
#include "app/storage/storageservice.h"
#include "support/fakedataprotector.h"
#include "support/storagefixture.h"
#include "support/testing.h"

#include <QRegularExpression>

namespace {

// Lowercase UUID version 4: the third group starts with 4, and the fourth group starts with 8, 9,
// a or b.
const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Starts calls without awaiting them, so they overlap, and collects their outcomes.
struct Overlapping {
    QStringList ids;
    QStringList errors;
    // Counts the calls that were started but have not yet ended, whether they returned an
    // identifier or threw.
    int pending = 0;

    void start(DeviceIdService &service) {
        ++pending;
        // The coroutine is called at once and its task is dropped, so the call runs on its own;
        // the service and this helper must outlive it, which finish() waits for.
        [](DeviceIdService &s, Overlapping &out) -> QCoro::Task<> {
            try {
                auto task = s.getOrCreateDeviceId();
                out.ids << co_await std::move(task);
            } catch (const AppError &error) {
                out.errors << error.text();
            }
            // Reached after either outcome, so finish() counts failed calls as well as successful
            // ones.
            --out.pending;
        }(service, *this);
    }
    bool finish() {
        // Processes events until every started call has ended; returns false if kHangLimitMs
        // passes first.
        return QTest::qWaitFor([this] { return pending == 0; }, kHangLimitMs);
    }
};

} // namespace

class DeviceIdServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Logger::instance().setConsoleEnabled(false); }
    // Tests install a FakeDataProtector that lives on their stack, so it is unset after each test.
    void cleanup() { Platform::setDataProtector(nullptr); }

    void theIdIsCreatedOnceAndSurvivesRestarts() {
        StorageFixture fixture;
        LogCapture logs;
        QString id;
        {
            DeviceIdService service;
            id = awaitTask(service.getOrCreateDeviceId());
            QVERIFY2(kUuidV4.match(id).hasMatch(), qPrintable(id));
            QCOMPARE(awaitTask(service.getOrCreateDeviceId()), id);
            QCOMPARE(awaitTask(service.getDeviceName()), QStringLiteral("Windows PC"));
        }
        QVERIFY(logs.contains(QStringLiteral("✅ [DeviceID] Generated new device ID")));

        DeviceIdService restarted;
        // A new instance over the same store gets the same identifier, now loaded from the store.
        QCOMPARE(awaitTask(restarted.getOrCreateDeviceId()), id);
        QVERIFY(logs.contains(QStringLiteral("✅ [DeviceID] Loaded existing device ID")));

        // It lives in the secure store, which sign-out and other accounts leave alone.
        StorageService storage;
        awaitTask(storage.init());
        // Deleting the auth token, as a sign-out would, leaves the identifier stored under its own
        // secure key.
        awaitTask(storage.deleteSecure(QStringLiteral("auth_token")));
        QCOMPARE(awaitTask(storage.readSecure(QStringLiteral("halvovpn_device_id"))), id);
    }

    // First calls that overlap, on one service and on a second one over the same store,
    // all get the single identifier that was stored.
    void overlappingFirstCallsCreateOneId() {
        StorageFixture fixture;
        LogCapture logs;
        DeviceIdService first;
        DeviceIdService second;
        Overlapping calls;
        // Four calls on one service and one on a second service, all started before any of them
        // ends.
        for (int i = 0; i < 4; ++i)
            calls.start(first);
        calls.start(second);
        QVERIFY(calls.finish());
        QCOMPARE(calls.errors, QStringList());
        QCOMPARE(calls.ids.size(), 5);
        QCOMPARE(QSet<QString>(calls.ids.begin(), calls.ids.end()).size(), 1);
        QCOMPARE(logs.lines().filter(QStringLiteral("Generated new device ID")).size(), 1);
        // The calls on one service shared one store read: one line each for the two services.
        QCOMPARE(logs.lines().filter(QStringLiteral("[DeviceID]")).size(), 2);

        DeviceIdService restarted;
        QCOMPARE(awaitTask(restarted.getOrCreateDeviceId()), calls.ids.first());
    }

    void aStoreFailureReachesEveryWaitingCallerAndTheNextCallRetries() {
        StorageFixture fixture;
        FakeDataProtector protector;
        Platform::setDataProtector(&protector);
        DeviceIdService service;
        // The identifier is stored before the protector starts failing, so the restarted service
        // must read it through the failing protector.
        awaitTask(service.getOrCreateDeviceId()); // stored while the protector works
        DeviceIdService restarted;
        protector.failing = true;
        Overlapping calls;
        calls.start(restarted);
        calls.start(restarted);
        QVERIFY(calls.finish());
        QCOMPARE(calls.ids, QStringList());
        // Both overlapping calls receive the same error; neither gets an identifier.
        QCOMPARE(calls.errors, QStringList(2, QStringLiteral("Exception: protector unavailable")));

        protector.failing = false;
        // Once the protector works again, the next call retries the read and gets the identifier
        // stored earlier.
        QCOMPARE(awaitTask(restarted.getOrCreateDeviceId()), awaitTask(service.getOrCreateDeviceId()));
    }

    void theIdNeverReachesALog() {
        StorageFixture fixture;
        LogCapture logs;
        DeviceIdService service;
        const QString id = awaitTask(service.getOrCreateDeviceId());
        // Registered as a secret, so even a careless line elsewhere is masked.
        logLine(QStringLiteral("🔍 [TEST] device %1 as hex %2").arg(id, QString(id).remove(QLatin1Char('-'))));
        QVERIFY(!logs.joined().contains(id));
        // redact replaces the identifier with "***" even when it is joined to other text with
        // nothing in between.
        QVERIFY(Logger::instance().redact(QStringLiteral("x") + id + QStringLiteral("y")) == QStringLiteral("x***y"));
    }
};

QTEST_GUILESS_MAIN(DeviceIdServiceTest)
#include "tst_deviceidservice.moc"
