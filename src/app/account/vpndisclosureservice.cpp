/*
 * Reads and records the user's acceptance of the VPN disclosure in the shared preferences store.
 * Each call awaits PreferencesStore::open() and then reads or writes the accepted flag, the
 * version and the date under StorageKeys. Acceptance counts only when the stored version equals
 * kCurrentVersion, so changing that constant makes every earlier acceptance count as not current.
 * The two readers catch any failure, log it and return false or an empty object, while
 * markAsAccepted logs and rethrows.
 */
#include "vpndisclosureservice.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/storedtime.h"
#include "app/storage/preferencesstore.h"
#include "app/storage/storageservice.h"

namespace {

struct Stored {
    bool accepted = false;
    QString version;
};

// The stored values, absent ones as false and ""; a value of another kind throws AppError.
Stored storedOf(const PreferencesStore &store) {
    const QVariant accepted = store.value(QString::fromLatin1(StorageKeys::disclosureAccepted), QMetaType::fromType<bool>());
    const QVariant version = store.value(QString::fromLatin1(StorageKeys::disclosureVersion), QMetaType::fromType<QString>());
    // An absent flag gives an invalid QVariant and reads as false; an absent version gives an
    // empty string, which does not equal kCurrentVersion.
    return Stored{accepted.isValid() && accepted.toBool(), version.toString()};
}

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QCoro::Task<bool> VpnDisclosureService::hasAcceptedDisclosure() {
    try {
        auto opening = PreferencesStore::open();
        const std::shared_ptr<PreferencesStore> store = co_await std::move(opening);
        const Stored stored = storedOf(*store);
        // The version test is exact string equality: a stored "1.0" matches the current "1.0", a
        // stored "1" does not.
        const bool current = stored.version == kCurrentVersion;
        logLine(QStringLiteral("🔍 [DISCLOSURE] Has accepted: %1, Version: %2").arg(yesNo(stored.accepted), stored.version));
        logLine(QStringLiteral("🔍 [DISCLOSURE] Current version: %1, Is current: %2").arg(kCurrentVersion, yesNo(current)));
        co_return stored.accepted && current;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [DISCLOSURE] Error checking disclosure status: ") + errorText(error));
    }
    co_return false;
}

QCoro::Task<> VpnDisclosureService::markAsAccepted() {
    try {
        // The time is taken before the store is opened, so it records the moment of the call
        // rather than of the write.
        const QString date = StoredTime::format(Clock::current().now());
        auto opening = PreferencesStore::open();
        const std::shared_ptr<PreferencesStore> store = co_await std::move(opening);
        // All three values are set before the single commit, so awaiting that commit covers them
        // together.
        store->setValue(QString::fromLatin1(StorageKeys::disclosureAccepted), true);
        store->setValue(QString::fromLatin1(StorageKeys::disclosureVersion), kCurrentVersion);
        store->setValue(QString::fromLatin1(StorageKeys::disclosureDate), date);
        auto writing = store->commit();
        co_await std::move(writing);
        logLine(QStringLiteral("✅ [DISCLOSURE] Marked as accepted permanently"));
        logLine(QStringLiteral("✅ [DISCLOSURE] Version: ") + kCurrentVersion);
        logLine(QStringLiteral("✅ [DISCLOSURE] Date: ") + date);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [DISCLOSURE] Error saving disclosure acceptance: ") + errorText(error));
        // Rethrown after logging so the caller learns that the acceptance was not saved.
        throw;
    }
}

QCoro::Task<OrderedJson> VpnDisclosureService::getDisclosureDetails() {
    try {
        auto opening = PreferencesStore::open();
        const std::shared_ptr<PreferencesStore> store = co_await std::move(opening);
        const Stored stored = storedOf(*store);
        // Read outside storedOf; an absent date comes back as an empty string.
        const QString date =
            store->value(QString::fromLatin1(StorageKeys::disclosureDate), QMetaType::fromType<QString>()).toString();
        OrderedJson details = OrderedJson::object();
        details.set(QStringLiteral("hasAccepted"), stored.accepted);
        details.set(QStringLiteral("acceptedVersion"), stored.version);
        details.set(QStringLiteral("currentVersion"), kCurrentVersion);
        details.set(QStringLiteral("acceptedDate"), date);
        // Computed from the stored version alone, so it can be true even when hasAccepted is
        // false.
        details.set(QStringLiteral("isCurrentVersion"), stored.version == kCurrentVersion);
        logLine(QStringLiteral("🔍 [DISCLOSURE] Details: ") + QString::fromUtf8(details.toJson(0)));
        co_return details;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [DISCLOSURE] Error getting disclosure details: ") + errorText(error));
    }
    // Reached only after a caught failure, so callers cannot tell a failure from an empty store by
    // the return value alone.
    co_return OrderedJson::object();
}
