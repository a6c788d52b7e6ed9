/*
 * Exercises the storage service through its public calls: plain preferences written, read back and
 * reloaded from disk, kind checks on typed reads, damaged or unwritable files and their
 * permissions, and the encrypted secure store with its admin-token expiry. Most tests build a
 * StorageFixture for their files, open services through openStorage so init has finished before
 * use, and build a second service to see what reached the disk. Asynchronous store calls are
 * driven to completion with awaitTask, and log lines are checked through LogCapture. cleanup
 * clears the global clock and data protector that a test may install, so they do not carry into
 * the next test.
 */
#include "app/core/logger.h"
#include "app/storage/preferencesstore.h"
#include "app/storage/securestore.h"
#include "app/storage/storageservice.h"
#include "app/core/storedtime.h"
#include "platform/sodiumdataprotector.h"
#include "support/fakedataprotector.h"
#include "support/storagefixture.h"
#include "support/testing.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <sodium.h>

namespace {

// Builds a service and blocks until its init task finishes, so callers get a service that is
// already open; a failing init surfaces as the exception that awaitTask rethrows.
std::unique_ptr<StorageService> openStorage() {
    auto storage = std::make_unique<StorageService>();
    awaitTask(storage->init());
    return storage;
}

// Reads through the typed interface the way callers do, picking T from the metatype.
QVariant readTyped(StorageService &storage, const QString &key, int type) {
    // An empty optional becomes an invalid QVariant, so a missing key compares unequal to any
    // stored value; a present value keeps T as the variant's type.
    auto wrap = [](auto value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    // Only the five kinds the data rows use are mapped; any other metatype falls through to qFatal
    // and aborts the run.
    switch (type) {
    case QMetaType::QString: return wrap(storage.read<QString>(key));
    case QMetaType::Bool: return wrap(storage.read<bool>(key));
    case QMetaType::Int: return wrap(storage.read<int>(key));
    case QMetaType::LongLong: return wrap(storage.read<qint64>(key));
    case QMetaType::Double: return wrap(storage.read<double>(key));
    }
    qFatal("readTyped: unexpected type");
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a comparison against expected bytes
    // fails instead of throwing; tests also read the ".corrupt" copies this way.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Awaits a store job that waits for release, then marks resumed.
QCoro::Task<> waitForStore(QSemaphore *release, bool *resumed) {
    // The job blocks the store thread on the semaphore, so it stays in flight and the coroutine
    // cannot resume until the test releases it.
    std::function<bool()> job = [release] {
        release->acquire();
        return true;
    };
    // co_await suspends the coroutine until the job returns, so resumed turns true only after the
    // release.
    auto task = StoreThread::run<bool>(std::move(job));
    co_await std::move(task);
    *resumed = true;
}

// Fixed credential texts let the tests search files and logs for their exact bytes, both plain and
// in Base64.
const QString kUserToken = QStringLiteral("usertok-Zq81xPw02LmB");
const QString kAdminToken = QStringLiteral("admintok-Hn5Kd7Vr3sQw");

} // namespace

class StorageServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Console output is switched off for every test; tests that check logs read them through
    // LogCapture instead.
    void init() { Logger::instance().setConsoleEnabled(false); }
    // Tests install the addresses of local clocks and protectors, which would dangle once the test
    // returns, so both globals are cleared here.
    void cleanup() {
        Clock::setCurrent(nullptr);
        Platform::setDataProtector(nullptr);
    }

    void valuesKeepTheirKindAcrossAReload_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("readAs");
        // JSON text must come back as text and not be parsed into a structure.
        QTest::newRow("text") << QVariant(QStringLiteral("{\"id\":7,\"name\":\"Zoë\"}")) << int(QMetaType::QString);
        QTest::newRow("empty text") << QVariant(QString()) << int(QMetaType::QString);
        // Digits stored as text must still come back as a QString, not as a number.
        QTest::newRow("text that looks like a number") << QVariant(QStringLiteral("42")) << int(QMetaType::QString);
        QTest::newRow("true") << QVariant(true) << int(QMetaType::Bool);
        QTest::newRow("false") << QVariant(false) << int(QMetaType::Bool);
        QTest::newRow("int") << QVariant(-17) << int(QMetaType::Int);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold (it rounds to 2^53), so a store
        // that passes integers through double would lose the last digit.
        QTest::newRow("int64 beyond double precision") << QVariant(qint64(9007199254740993LL)) << int(QMetaType::LongLong);
        // 0.1 + 0.2 is 0.30000000000000004, so the row fails unless every digit of the double
        // survives the reload.
        QTest::newRow("double") << QVariant(0.1 + 0.2) << int(QMetaType::Double);
        // A whole double must come back as a double, not as the int 3.
        QTest::newRow("whole double") << QVariant(3.0) << int(QMetaType::Double);
    }
    void valuesKeepTheirKindAcrossAReload() {
        QFETCH(QVariant, value);
        QFETCH(int, readAs);
        StorageFixture fixture;
        {
            auto storage = openStorage();
            storage->write(QStringLiteral("key"), value);
            QCOMPARE(readTyped(*storage, QStringLiteral("key"), readAs), value); // at once, from memory
            // The scope that follows destroys this service, so the reload below can only see what
            // reached the file.
            awaitTask(storage->flush());
        }
        auto reloaded = openStorage();
        const QVariant back = readTyped(*reloaded, QStringLiteral("key"), readAs);
        // An absent value gives an invalid variant whose typeId is not readAs, so a lost key fails
        // here before the value compare.
        QCOMPARE(back.typeId(), readAs);
        QCOMPARE(back, value);
    }

    void unsupportedKindsAreNotStored_data() {
        QTest::addColumn<QVariant>("value");
        // Each row is a kind the store does not accept: maps, lists, string lists, a null variant
        // and raw bytes.
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}});
        QTest::newRow("list") << QVariant(QVariantList{1, 2});
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")});
        QTest::newRow("none") << QVariant();
        QTest::newRow("bytes") << QVariant(QByteArray("raw"));
    }
    void unsupportedKindsAreNotStored() {
        QFETCH(QVariant, value);
        StorageFixture fixture;
        auto storage = openStorage();
        storage->write(QStringLiteral("key"), value);
        // The write above throws nothing; the key is simply left without a value.
        QCOMPARE(storage->read(QStringLiteral("key")), std::nullopt);
        // An earlier value under the key stays as it was.
        storage->write(QStringLiteral("kept"), QStringLiteral("old"));
        // The rejected write neither replaces nor removes the earlier text.
        storage->write(QStringLiteral("kept"), value);
        QCOMPARE(storage->read(QStringLiteral("kept")), QStringLiteral("old"));
    }

    void readingAnotherKindIsATypeError_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("readAs");
        // Each row stores one kind and reads it as another; no conversion is expected between
        // kinds.
        QTest::newRow("int as text") << QVariant(5) << int(QMetaType::QString);
        QTest::newRow("text as bool") << QVariant(QStringLiteral("true")) << int(QMetaType::Bool);
        QTest::newRow("bool as int") << QVariant(true) << int(QMetaType::Int);
        // 2.5 is not rounded or truncated to an int.
        QTest::newRow("double as int") << QVariant(2.5) << int(QMetaType::Int);
        // 2^40 is 1099511627776, above the int maximum of 2147483647, so a narrowing read must
        // throw rather than wrap.
        QTest::newRow("int64 too large for int") << QVariant(qint64(1) << 40) << int(QMetaType::Int);
    }
    void readingAnotherKindIsATypeError() {
        QFETCH(QVariant, stored);
        QFETCH(int, readAs);
        StorageFixture fixture;
        auto storage = openStorage();
        storage->write(QStringLiteral("key"), stored);
        // The mismatch is raised as AppError by the typed read, not returned as none.
        QVERIFY_THROWS_EXCEPTION(AppError, readTyped(*storage, QStringLiteral("key"), readAs));
    }

    void missingKeyAndRemovalGiveNone() {
        StorageFixture fixture;
        {
            auto storage = openStorage();
            // A key that was never written reads as none without throwing.
            QCOMPARE(storage->read(QStringLiteral("user_data")), std::nullopt);
            storage->write(QStringLiteral("user_data"), QStringLiteral("{}"));
            storage->write(QStringLiteral("servers_data"), QStringLiteral("[]"));
            // Removal happens before the flush, so the reload shows that the removal itself was
            // saved while the other key was kept.
            storage->remove(QStringLiteral("user_data"));
            QCOMPARE(storage->read(QStringLiteral("user_data")), std::nullopt);
            awaitTask(storage->flush());
        }
        auto reloaded = openStorage();
        QCOMPARE(reloaded->read(QStringLiteral("user_data")), std::nullopt);
        QCOMPARE(reloaded->read(QStringLiteral("servers_data")), QStringLiteral("[]"));
    }

    void usingTheServiceBeforeItIsOpenIsAnError() {
        StorageFixture fixture;
        // Built without init, so every read and write must throw AppError.
        StorageService storage;
        QVERIFY(!storage.isOpen());
        QVERIFY_THROWS_EXCEPTION(AppError, storage.read(QStringLiteral("user_data")));
        QVERIFY_THROWS_EXCEPTION(AppError, storage.write(QStringLiteral("user_data"), QStringLiteral("{}")));
    }

    // A restart builds a new service while the old one still lives, and the disclosure
    // consent opens the store itself: none of them may overwrite the others' keys.
    void everyUserSharesOneOpenStore() {
        StorageFixture fixture;
        auto first = openStorage();
        auto second = openStorage();
        // PreferencesStore::open opens the store without a service; the reads below expect its
        // writes and those of both services to land in the same store.
        auto disclosure = awaitTask(PreferencesStore::open());
        first->write(QStringLiteral("servers_data"), QStringLiteral("[1]"));
        disclosure->setValue(QStringLiteral("halvovpn_disclosure_accepted"), true);
        second->write(QStringLiteral("user_data"), QStringLiteral("{}"));
        // The value set through the disclosure handle is read at once through the first service.
        QCOMPARE(first->read<bool>(QStringLiteral("halvovpn_disclosure_accepted")), true);
        // Only the second service is flushed and then all three handles are closed; the reload
        // must show all three writes, so no handle's save replaced another's keys.
        awaitTask(second->flush());
        first.reset();
        second.reset();
        disclosure.reset();
        auto reloaded = openStorage();
        QCOMPARE(reloaded->read(QStringLiteral("servers_data")), QStringLiteral("[1]"));
        QCOMPARE(reloaded->read(QStringLiteral("user_data")), QStringLiteral("{}"));
        QCOMPARE(reloaded->read<bool>(QStringLiteral("halvovpn_disclosure_accepted")), true);
    }

    void aChangeLeftUnflushedReachesTheDiskWhenTheStoreCloses() {
        StorageFixture fixture;
        // The temporary service is destroyed at the end of this statement without a flush, so the
        // reload shows that closing writes the pending change.
        openStorage()->write(QStringLiteral("user_data"), QStringLiteral("{\"a\":1}"));
        auto reloaded = openStorage();
        QCOMPARE(reloaded->read(QStringLiteral("user_data")), QStringLiteral("{\"a\":1}"));
    }

    void aDamagedPreferencesFileIsKeptAsideAndTheStoreStartsEmpty() {
        StorageFixture fixture;
        const QString path = fixture.file(PreferencesStore::fileName());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Truncated JSON that cannot be parsed.
        file.write("{\"format\":1,\"values\":{\"user_data\":");
        file.close();
        LogCapture logs;
        // Opening still succeeds with an empty store, logs a warning and leaves the damaged bytes
        // unchanged under the ".corrupt" name.
        auto storage = openStorage();
        QVERIFY(storage->isOpen());
        QCOMPARE(storage->read(QStringLiteral("user_data")), std::nullopt);
        QVERIFY(logs.contains(QStringLiteral("⚠️ [STORAGE] Preferences file was damaged")));
        QCOMPARE(fileBytes(path + QStringLiteral(".corrupt")), QByteArray("{\"format\":1,\"values\":{\"user_data\":"));
    }

    // A disk write that fails is not reported to the writer: the value stays in memory and
    // the failure only reaches the log. A file that cannot be read fails the open.
    void diskFailuresOfThePreferences() {
        StorageFixture fixture;
        auto storage = openStorage();
        // A directory at the file's path makes every save fail while the service stays open.
        QVERIFY(QDir().mkpath(fixture.file(PreferencesStore::fileName()))); // a folder where the file goes
        LogCapture logs;
        storage->write(QStringLiteral("user_data"), QStringLiteral("{}"));
        // The flush completes without throwing even though the save fails.
        awaitTask(storage->flush());
        QCOMPARE(storage->read(QStringLiteral("user_data")), QStringLiteral("{}"));
        // The failure message may arrive after flush returns, so the check polls for up to
        // kHangLimitMs.
        QVERIFY(QTest::qWaitFor([&] { return logs.contains(QStringLiteral("❌ [STORAGE] Could not save preferences: ")); }, kHangLimitMs));
        storage.reset();

        // The directory is still in place, so init cannot read the preferences and throws, and the
        // service stays closed.
        StorageService reopened;
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(reopened.init()));
        QVERIFY(!reopened.isOpen());
    }

    void storedTimesReadAnyIsoText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Expected local time with 250 ms; the rows below derive their values from it.
        const QDateTime local(QDate(2026, 3, 5), QTime(14, 7, 9, 250));
        QTest::newRow("milliseconds") << QStringLiteral("2026-03-05T14:07:09.250") << local;
        // .250731 s rounds to the nearest millisecond, 251 ms, hence one millisecond more.
        QTest::newRow("microseconds, to the nearest millisecond") << QStringLiteral("2026-03-05T14:07:09.250731") << local.addMSecs(1);
        // Without a fraction the milliseconds are zero, 250 fewer than the base.
        QTest::newRow("seconds") << QStringLiteral("2026-03-05T14:07:09") << local.addMSecs(-250);
        // A trailing Z gives a UTC time with the same date and clock time.
        QTest::newRow("utc") << QStringLiteral("2026-03-05T14:07:09.250Z") << QDateTime(local.date(), local.time(), Qt::UTC);
        // A date alone is taken as the start of that day in local time.
        QTest::newRow("date only") << QStringLiteral("2026-03-05") << local.date().startOfDay();
        // Text that is not a time gives none, matched by the invalid QDateTime and its false
        // isValid.
        QTest::newRow("not a time") << QStringLiteral("soon") << QDateTime();
    }
    void storedTimesReadAnyIsoText() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = StoredTime::parse(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
        const QDateTime withMs(QDate(2026, 3, 5), QTime(14, 7, 9, 5));
        // format pads milliseconds to three digits, so 5 ms becomes ".005", and writes no zone
        // suffix.
        QCOMPARE(StoredTime::format(withMs), QStringLiteral("2026-03-05T14:07:09.005"));
    }

    void secureValuesPersistEncryptedInOwnerOnlyFiles() {
        StorageFixture fixture;
        {
            auto storage = openStorage();
            // The service is closed at the end of this scope, so the next one reads the token back
            // from the encrypted file.
            awaitTask(storage->writeSecure(QStringLiteral("auth_token"), kUserToken));
        }
        auto storage = openStorage();
        // readUserToken returns the value stored under auth_token.
        QCOMPARE(awaitTask(storage->readUserToken()), kUserToken);
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("halvovpn_device_id"))), std::nullopt);

        const QString securePath = fixture.file(SecureStore::fileName());
        const QByteArray onDisk = fileBytes(securePath);
        // The key name is stored readable, but the value appears neither in plain text nor in
        // Base64.
        QVERIFY(onDisk.contains("auth_token"));
        QVERIFY(!onDisk.contains(kUserToken.toUtf8()));
        QVERIFY(!onDisk.contains(kUserToken.toUtf8().toBase64()));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto anyUser = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The mask covers all nine permission bits, so only owner read and write may be set, with
        // no execute bit.
        QCOMPARE(QFile::permissions(securePath) & anyUser, ownerOnly);
        const QString keyPath = fixture.file(SodiumDataProtector::defaultKeyFileName());
        QCOMPARE(QFile::permissions(keyPath) & anyUser, ownerOnly);
        // The key file holds exactly one raw secretbox key.
        QCOMPARE(fileBytes(keyPath).size(), qsizetype(crypto_secretbox_KEYBYTES));

        awaitTask(storage->deleteSecure(QStringLiteral("auth_token")));
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("auth_token"))), std::nullopt);
    }

    // A damaged file and a key that no longer fits: the plain operations raise the failure,
    // the token readers log it and give none, and a new credential can still be stored.
    void storeFailuresReachThePlainCallers_data() {
        QTest::addColumn<bool>("damageFile");
        QTest::newRow("damaged file") << true;
        QTest::newRow("wrong key") << false;
    }
    void storeFailuresReachThePlainCallers() {
        QFETCH(bool, damageFile);
        StorageFixture fixture;
        // Built before the service opens; it is installed only in the wrong-key branch, where it
        // must load the replaced key file.
        SodiumDataProtector nextRun; // holds no key from this run
        auto storage = openStorage();
        awaitTask(storage->writeSecure(QStringLiteral("auth_token"), kUserToken));
        awaitTask(storage->writeAdminToken(kAdminToken));
        const QString securePath = fixture.file(SecureStore::fileName());
        if (damageFile) {
            QFile file(securePath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Truncated JSON with an unusable entry.
            file.write("{\"format\":1,\"entries\":{\"auth_token\":\"!!\"");
        } else {
            // The key file replaced by another key, as seen by the next run.
            QByteArray otherKey(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
            // A random key of the correct size, so only decryption can show that it no longer
            // fits.
            randombytes_buf(otherKey.data(), size_t(otherKey.size()));
            QFile key(fixture.file(SodiumDataProtector::defaultKeyFileName()));
            QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
            key.write(otherKey);
            key.close();
            Platform::setDataProtector(&nextRun);
        }
        // A snapshot to prove below that none of the failing reads deletes or rewrites the file.
        const QByteArray before = fileBytes(securePath);

        LogCapture logs;
        // The plain read raises the failure, while the token readers below log it and return none.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(storage->readSecure(QStringLiteral("auth_token"))));
        QCOMPARE(awaitTask(storage->readUserToken()), std::nullopt);
        QVERIFY(logs.contains(QStringLiteral("❌ [STORAGE] Error reading user token: ")));
        QCOMPARE(awaitTask(storage->readAdminToken()), std::nullopt);
        QVERIFY(logs.contains(QStringLiteral("❌ [STORAGE] Error reading admin token: ")));
        // A token that cannot be read does not count as valid.
        QCOMPARE(awaitTask(storage->hasValidAdminToken()), false);
        QCOMPARE(fileBytes(securePath), before); // nothing deleted or rewritten by the reads

        // A new credential can still be written over the damaged store.
        awaitTask(storage->writeSecure(QStringLiteral("auth_token"), QStringLiteral("fresh-token-after-damage")));
        QCOMPARE(awaitTask(storage->readUserToken()), QStringLiteral("fresh-token-after-damage"));
        // For the damaged file, the write first moves the old bytes aside unchanged.
        if (damageFile)
            QCOMPARE(fileBytes(securePath + QStringLiteral(".corrupt")), before);
    }

    // A key file of the wrong size can never open the store again: it is kept aside with the
    // store sealed with it, and a new key and an empty store take their place (the user signs
    // in again). A sound key is never replaced.
    void aKeyFileOfTheWrongSizeIsReplacedWithAFreshStore_data() {
        QTest::addColumn<int>("keySize");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte short") << int(crypto_secretbox_KEYBYTES) - 1;
        QTest::newRow("one byte over") << int(crypto_secretbox_KEYBYTES) + 1;
    }
    void aKeyFileOfTheWrongSizeIsReplacedWithAFreshStore() {
        QFETCH(int, keySize);
        StorageFixture fixture;
        const QString keyPath = fixture.file(SodiumDataProtector::defaultKeyFileName());
        const QString securePath = fixture.file(SecureStore::fileName());
        {
            SodiumDataProtector firstRun;
            Platform::setDataProtector(&firstRun);
            auto storage = openStorage();
            awaitTask(storage->writeSecure(QStringLiteral("auth_token"), kUserToken));
        }
        const QByteArray store = fileBytes(securePath);
        // leftJustified pads with 'k' or truncates to keySize, so 0 gives an empty file, KEYBYTES
        // - 1 drops the last byte and KEYBYTES + 1 appends one 'k'.
        const QByteArray damagedKey = fileBytes(keyPath).leftJustified(keySize, 'k', true);
        {
            QFile key(keyPath);
            QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
            key.write(damagedKey);
        }

        // A fresh protector, so it must load the damaged key from disk.
        SodiumDataProtector nextRun;
        Platform::setDataProtector(&nextRun);
        LogCapture logs;
        auto storage = openStorage();
        // The open logs a warning, moves the key and its store aside byte for byte, and writes a
        // new full-size key unreadable by group and others.
        QVERIFY(logs.contains(QStringLiteral("⚠️ [STORAGE] Secure store key was damaged")));
        QCOMPARE(fileBytes(keyPath + QStringLiteral(".corrupt")), damagedKey);
        QCOMPARE(fileBytes(securePath + QStringLiteral(".corrupt")), store);
        QCOMPARE(fileBytes(keyPath).size(), qsizetype(crypto_secretbox_KEYBYTES));
        QCOMPARE(QFile::permissions(keyPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("auth_token"))), std::nullopt);
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("halvovpn_device_id"))), std::nullopt);
        awaitTask(storage->writeSecure(QStringLiteral("auth_token"), QStringLiteral("token-after-sign-in")));
        // The replacement and the later reads and write log no error.
        QVERIFY(!logs.contains(QStringLiteral("❌ [STORAGE]")));
        storage.reset();

        // A third protector loads the new key; it reads the later token back and does not flag the
        // key as damaged, so a sound key is kept.
        SodiumDataProtector third;
        Platform::setDataProtector(&third);
        LogCapture later;
        auto reopened = openStorage();
        QCOMPARE(awaitTask(reopened->readUserToken()), QStringLiteral("token-after-sign-in"));
        QVERIFY(!later.contains(QStringLiteral("Secure store key was damaged")));
    }

    // The preferences hold the server cache, share links included: owner-only, also when an
    // earlier file was readable by others.
    void thePreferencesFileIsOwnerOnly() {
        StorageFixture fixture;
        const QString path = fixture.file(PreferencesStore::fileName());
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther;
        auto storage = openStorage();
        storage->write(QStringLiteral("servers_data"), QStringLiteral("[]"));
        awaitTask(storage->flush());
        // After the first save only owner read and write are set among these bits.
        QCOMPARE(QFile::permissions(path) & (others | QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Group and other read are added by hand; the next save must remove them again.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        storage->write(QStringLiteral("servers_data"), QStringLiteral("[{}]"));
        awaitTask(storage->flush());
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    }

    // Tests hold virtual time while store work is in flight: a job counts from the moment it
    // is handed in until its caller has resumed with the result (a posted one until it ran).
    void storeWorkIsInFlightUntilItsCallerResumes() {
        // A baseline, since work from earlier tests may still be counted.
        const int before = StoreThread::jobsInFlight();
        QSemaphore release;
        bool resumed = false;
        // The coroutine runs up to its co_await and is suspended there; it is neither awaited nor
        // resumed yet.
        waitForStore(&release, &resumed);
        // A posted job that also blocks, so it too stays in flight until released.
        StoreThread::post([&release] { release.acquire(); });
        // Spins the event loop for 20 ms so both jobs are handed in and blocked before the counter
        // is sampled.
        QTest::qWait(20);
        const int whileBlocked = StoreThread::jobsInFlight();
        const bool resumedEarly = resumed;
        // Both jobs are released before any check, so a failing check does not leave the store
        // thread blocked.
        release.release(2);
        QVERIFY(whileBlocked >= before + 2);
        QVERIFY(!resumedEarly);
        // Resumption happens through the event loop, which QTRY keeps spinning until resumed turns
        // true.
        QTRY_VERIFY_WITH_TIMEOUT(resumed, kHangLimitMs);
        // The counter returns to the baseline only after the posted job ran and the coroutine
        // resumed.
        QTRY_COMPARE_WITH_TIMEOUT(StoreThread::jobsInFlight(), before, kHangLimitMs);
    }

    void protectorFailuresReachTheCallersOfWritesAndDeletes() {
        StorageFixture fixture;
        FakeDataProtector protector;
        Platform::setDataProtector(&protector);
        auto storage = openStorage();
        // Written while the protector works, so an admin token already exists when the failures
        // start.
        awaitTask(storage->writeAdminToken(kAdminToken));
        protector.failing = true;
        // With the protector failing, both writes raise AppError to their callers.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(storage->writeSecure(QStringLiteral("auth_token"), kUserToken)));
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(storage->writeAdminToken(kAdminToken)));
        protector.failing = false;
        // The failed write left nothing stored under auth_token.
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("auth_token"))), std::nullopt);
    }

    void adminTokenLivesTwentyThreeHours() {
        StorageFixture fixture;
        ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250)));
        Clock::setCurrent(&clock);
        auto storage = openStorage();
        LogCapture logs;
        awaitTask(storage->writeAdminToken(kAdminToken));
        QVERIFY(logs.contains(QStringLiteral("🔐 [STORAGE] Admin JWT token stored securely")));
        // The expiry is stored as ISO text with milliseconds, 23 hours after the clock:
        // 14:07:09.250 plus 23 h gives 13:07:09.250 on the next day.
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("admin_token_expiry"))),
                 QStringLiteral("2026-03-06T13:07:09.250"));
        QCOMPARE(awaitTask(storage->readAdminToken()), kAdminToken);
        QVERIFY(logs.contains(QStringLiteral("✅ [STORAGE] Admin token retrieved and valid")));
        QVERIFY(awaitTask(storage->hasValidAdminToken()));

        // After deletion the read gives none and logs that no token was found.
        awaitTask(storage->deleteAdminToken());
        QVERIFY(logs.contains(QStringLiteral("🗑️ [STORAGE] Admin token deleted")));
        QCOMPARE(awaitTask(storage->readAdminToken()), std::nullopt);
        QVERIFY(logs.contains(QStringLiteral("⚠️ [STORAGE] No admin token found")));
    }

    void anExpiredAdminTokenIsRemoved() {
        StorageFixture fixture;
        ManualClock clock;
        Clock::setCurrent(&clock);
        auto storage = openStorage();
        awaitTask(storage->writeSecure(QStringLiteral("admin_jwt_token"), kAdminToken));
        // The expiry is written directly, 60 s before the clock, so the next read finds the token
        // expired.
        awaitTask(storage->writeSecure(QStringLiteral("admin_token_expiry"),
                                       clock.now().addSecs(-60).toString(Qt::ISODateWithMs)));
        LogCapture logs;
        QCOMPARE(awaitTask(storage->readAdminToken()), std::nullopt);
        // indexOf with a start position shows that the deletion is logged after the expiry
        // warning.
        const int expired = logs.indexOf(QStringLiteral("⚠️ [STORAGE] Admin token expired, removing..."));
        QVERIFY(expired >= 0);
        QVERIFY(logs.indexOf(QStringLiteral("🗑️ [STORAGE] Admin token deleted"), expired) > expired);
        // Both the token and its expiry entry are removed.
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("admin_jwt_token"))), std::nullopt);
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("admin_token_expiry"))), std::nullopt);
    }

    void anAdminTokenWithoutAUsableExpiryIsKept_data() {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("log");
        // With no expiry entry, the read reports that no token was found even though the token is
        // stored.
        QTest::newRow("missing") << QString() << QStringLiteral("⚠️ [STORAGE] No admin token found");
        // An expiry that cannot be parsed is logged as a read error.
        QTest::newRow("not a time") << QStringLiteral("tomorrow")
                                    << QStringLiteral("❌ [STORAGE] Error reading admin token: ");
    }
    void anAdminTokenWithoutAUsableExpiryIsKept() {
        QFETCH(QString, expiry);
        QFETCH(QString, log);
        StorageFixture fixture;
        auto storage = openStorage();
        awaitTask(storage->writeSecure(QStringLiteral("admin_jwt_token"), kAdminToken));
        if (!expiry.isNull())
            awaitTask(storage->writeSecure(QStringLiteral("admin_token_expiry"), expiry));
        LogCapture logs;
        QCOMPARE(awaitTask(storage->readAdminToken()), std::nullopt);
        QVERIFY(logs.contains(log));
        // In both rows the token entry itself is left in place.
        QCOMPARE(awaitTask(storage->readSecure(QStringLiteral("admin_jwt_token"))), kAdminToken);
    }

    void anEmptyAdminTokenIsNotValid() {
        StorageFixture fixture;
        auto storage = openStorage();
        // An empty token is written like any other, but it is never reported as valid.
        awaitTask(storage->writeAdminToken(QString()));
        QCOMPARE(awaitTask(storage->hasValidAdminToken()), false);
    }

    // A read of the old, expired token running while a login stores the new one must not
    // delete the new token.
    void aNewAdminTokenSurvivesAConcurrentReadOfTheExpiredOne() {
        StorageFixture fixture;
        ManualClock clock;
        Clock::setCurrent(&clock);
        auto storage = openStorage();
        // Stored with its 23-hour life; the 24-hour advance below leaves it expired.
        awaitTask(storage->writeAdminToken(QStringLiteral("old-admin-token")));
        clock.advance(std::chrono::hours(24));
        // Both tasks are started before either is awaited, and each round awaits them in the other
        // order.
        for (int order = 0; order < 2; ++order) {
            auto read = storage->readAdminToken();
            auto write = storage->writeAdminToken(kAdminToken);
            if (order == 0) {
                awaitTask(std::move(read));
                awaitTask(std::move(write));
            } else {
                awaitTask(std::move(write));
                awaitTask(std::move(read));
            }
            // Whatever the order, the token written last must still be readable.
            QCOMPARE(awaitTask(storage->readAdminToken()), kAdminToken);
            // Expires this round's token so that the next round starts with an expired one again.
            clock.advance(std::chrono::hours(24));
        }
    }

    void logsNeverCarryTheCredentials() {
        StorageFixture fixture;
        LogCapture logs;
        {
            auto storage = openStorage();
            awaitTask(storage->writeSecure(QStringLiteral("auth_token"), kUserToken));
            awaitTask(storage->writeAdminToken(kAdminToken));
        }
        auto storage = openStorage();
        // Read from a new service, so the tokens come from the encrypted file; value() below
        // throws if either read returned none.
        const auto userToken = awaitTask(storage->readUserToken());
        const auto adminToken = awaitTask(storage->readAdminToken());
        // Even a line that carries both tokens must leave no trace of them in the captured log.
        logLine(QStringLiteral("🔍 [TEST] tokens %1 %2").arg(userToken.value(), adminToken.value()));
        QVERIFY(!logs.joined().contains(kUserToken));
        QVERIFY(!logs.joined().contains(kAdminToken));
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(StorageServiceTest)
#include "tst_storageservice.moc"
