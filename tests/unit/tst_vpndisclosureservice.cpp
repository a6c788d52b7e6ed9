/*
 * Tests how VpnDisclosureService reads and writes disclosure consent through the preferences store
 * that StorageService keeps open. Each test gets a fresh StorageFixture folder, a ManualClock
 * installed as the current Clock, and an initialised StorageService, and cleanup tears these down
 * in reverse order. Values are seeded through storage, then restart flushes and reopens the store
 * so the service reads what reached the file. Outcomes are checked through return values and
 * through log lines captured by LogCapture.
 */
#include "app/core/logger.h"
#include "app/core/storedtime.h"
#include "app/storage/preferencesstore.h"
#include "app/storage/storageservice.h"
#include "app/account/vpndisclosureservice.h"
#include "support/storagefixture.h"
#include "support/testing.h"

#include <QDir>

namespace {
// The keys are built once from StorageKeys, so the tests write and read the same entries the
// service uses.
const QString kAccepted = QString::fromLatin1(StorageKeys::disclosureAccepted);
const QString kVersion = QString::fromLatin1(StorageKeys::disclosureVersion);
const QString kDate = QString::fromLatin1(StorageKeys::disclosureDate);
} // namespace

// The disclosure consent, through the preferences store that StorageService holds open.
class VpnDisclosureServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<StorageFixture> folders;
    std::unique_ptr<StorageService> storage;

    // init is awaited so the store is loaded before any test reads or writes through it.
    void openStorage() {
        storage = std::make_unique<StorageService>();
        awaitTask(storage->init());
    }

    // A new start: the stores are closed and opened again from the file.
    void restart() {
        // Flushing before the reset puts pending writes in the file; without it the reopened store
        // could lack the values the test just wrote.
        awaitTask(storage->flush());
        storage.reset();
        openStorage();
    }

private slots:
    // The clock is installed before storage opens, so every time the service takes (such as the
    // acceptance date) comes from the manual clock.
    void init() {
        Logger::instance().setConsoleEnabled(false);
        clock = std::make_unique<ManualClock>();
        Clock::setCurrent(clock.get());
        folders = std::make_unique<StorageFixture>();
        openStorage();
    }
    // Storage is released before its folders are removed, and Clock is cleared before the clock it
    // points to is destroyed.
    void cleanup() {
        storage.reset();
        folders.reset();
        Clock::setCurrent(nullptr);
        clock.reset();
    }

    // An invalid QVariant means the key is never written. Only a true flag with version "1.0"
    // counts as accepted. A value of the wrong type gives false plus a Type error log rather than
    // an exception.
    void acceptance_data() {
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("logLine");
        const QVariant none;
        QTest::newRow("nothing stored") << none << none << false
                                        << "🔍 [DISCLOSURE] Has accepted: false, Version: ";
        QTest::newRow("accepted 1.0") << QVariant(true) << QVariant("1.0") << true
                                      << "🔍 [DISCLOSURE] Current version: 1.0, Is current: true";
        QTest::newRow("accepted an older version") << QVariant(true) << QVariant("0.9") << false
                                                   << "🔍 [DISCLOSURE] Current version: 1.0, Is current: false";
        QTest::newRow("flag only") << QVariant(true) << none << false << "🔍 [DISCLOSURE] Has accepted: true, Version: ";
        QTest::newRow("version only") << none << QVariant("1.0") << false
                                      << "🔍 [DISCLOSURE] Has accepted: false, Version: 1.0";
        QTest::newRow("flag false") << QVariant(false) << QVariant("1.0") << false
                                    << "🔍 [DISCLOSURE] Has accepted: false, Version: 1.0";
        QTest::newRow("flag as text") << QVariant("true") << QVariant("1.0") << false
                                      << "❌ [DISCLOSURE] Error checking disclosure status: Exception: Type error";
        QTest::newRow("version as number") << QVariant(true) << QVariant(1.0) << false
                                           << "❌ [DISCLOSURE] Error checking disclosure status: Exception: Type error";
    }
    void acceptance() {
        QFETCH(QVariant, flag);
        QFETCH(QVariant, version);
        QFETCH(bool, accepted);
        QFETCH(QString, logLine);
        // Skipping an invalid value leaves the key absent, which is a different case from storing
        // an empty value.
        if (flag.isValid())
            storage->write(kAccepted, flag);
        if (version.isValid())
            storage->write(kVersion, version);
        // After the restart the service reads from the reloaded file, not from values still held
        // in memory.
        restart();
        // Capture starts after the restart, so only the logging from the check below is matched.
        LogCapture log;
        QCOMPARE(awaitTask(VpnDisclosureService::hasAcceptedDisclosure()), accepted);
        QVERIFY2(log.contains(logLine), qPrintable(log.joined()));
    }

    void acceptStoresThreeKeysBesideStorageServiceKeys() {
        storage->write(QStringLiteral("user_data"), QStringLiteral("{}"));
        LogCapture log;
        awaitTask(VpnDisclosureService::markAsAccepted());
        // This write comes after markAsAccepted and checks that a later StorageService write keeps
        // the service's three keys.
        storage->write(QStringLiteral("last_selected_server_id"), 7);
        restart();
        QCOMPARE(storage->read<bool>(kAccepted), std::optional<bool>(true));
        QCOMPARE(storage->read<QString>(kVersion), std::optional<QString>(QStringLiteral("1.0")));
        // The manual clock is never advanced, so the stored date equals its current time as
        // StoredTime formats it.
        QCOMPARE(storage->read<QString>(kDate), std::optional<QString>(StoredTime::format(clock->now())));
        // Neither writer lost the other's keys.
        QCOMPARE(storage->read<QString>(QStringLiteral("user_data")), std::optional<QString>(QStringLiteral("{}")));
        QCOMPARE(storage->read<int>(QStringLiteral("last_selected_server_id")), std::optional<int>(7));
        QVERIFY(awaitTask(VpnDisclosureService::hasAcceptedDisclosure()));
        QVERIFY(log.contains(QStringLiteral("✅ [DISCLOSURE] Marked as accepted permanently")));
        QVERIFY(log.contains(QStringLiteral("✅ [DISCLOSURE] Version: 1.0")));
        QVERIFY(log.contains(QStringLiteral("✅ [DISCLOSURE] Date: ") + StoredTime::format(clock->now())));
    }

    void acceptFailsWhenTheStoreCannotWriteAndNothingIsKept() {
        const QString file = folders->file(PreferencesStore::fileName());
        // Flushing first leaves no write outstanding when the file is swapped for a folder.
        awaitTask(storage->flush());
        // A folder where the file should be: the store can no longer replace it.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        LogCapture log;
        // The failure is logged and then rethrown as AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(VpnDisclosureService::markAsAccepted()));
        QVERIFY(log.contains(QStringLiteral("❌ [DISCLOSURE] Error saving disclosure acceptance: Exception: ")));
        storage.reset();
        // A no-op job is awaited on StoreThread after the store is released, before the folder is
        // removed.
        awaitTask(StoreThread::run<bool>([] { return true; }));
        QVERIFY(QDir(file).removeRecursively());
        openStorage();
        // The reopened store starts without a file, so the failed accept left nothing that counts
        // as acceptance.
        QVERIFY(!awaitTask(VpnDisclosureService::hasAcceptedDisclosure()));
    }

    // The expected JSON is compared as text, so key order and compact form must match exactly. The
    // accepted row's date is the manual clock's starting time as StoredTime formats it.
    void details_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing stored")
            << false
            << R"({"hasAccepted":false,"acceptedVersion":"","currentVersion":"1.0","acceptedDate":"","isCurrentVersion":false})";
        QTest::newRow("accepted") << true
                                  << R"({"hasAccepted":true,"acceptedVersion":"1.0","currentVersion":"1.0","acceptedDate":"2026-01-01T12:00:00.000","isCurrentVersion":true})";
    }
    void details() {
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        if (accept)
            awaitTask(VpnDisclosureService::markAsAccepted());
        LogCapture log;
        const OrderedJson details = awaitTask(VpnDisclosureService::getDisclosureDetails());
        QCOMPARE(QString::fromUtf8(details.toJson(0)), expected);
        QVERIFY(log.contains(QStringLiteral("🔍 [DISCLOSURE] Details: ") + expected));
    }

    // A number under the date key makes the details call return an empty object and log a Type
    // error instead of throwing.
    void detailsOfADamagedValueAreEmpty() {
        storage->write(kDate, 5);
        LogCapture log;
        QCOMPARE(QString::fromUtf8(awaitTask(VpnDisclosureService::getDisclosureDetails()).toJson(0)), QStringLiteral("{}"));
        QVERIFY(log.contains(QStringLiteral("❌ [DISCLOSURE] Error getting disclosure details: Exception: Type error")));
    }
};

QTEST_MAIN(VpnDisclosureServiceTest)
#include "tst_vpndisclosureservice.moc"
