/*
 * Puts the preferences store and the secure store behind one service. Preference calls act at once
 * on the in-memory PreferencesStore. Secure calls are coroutines over the shared SecureStore, and
 * the values they pass are handed to the Logger as secrets. init must finish before any preference
 * call, and it also replaces a damaged protector key once at start. The admin token and its expiry
 * are kept as a pair because both are edited inside one transaction.
 */
#include "storageservice.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "preferencesstore.h"
#include "securestore.h"
#include "app/core/storedtime.h"

namespace {

// The estimated life of a service token; the session renews it well before (every 20 h).
constexpr qint64 kAdminTokenLifeSeconds = 23 * 3600;

// Every secure value is a credential except the token's expiry time.
void registerSecret(const QString &key, const QString &value) {
    // The expiry is a plain timestamp, so it stays out of the Logger's secrets; every other key's
    // value is registered.
    if (key != QLatin1String(StorageKeys::adminTokenExpiry))
        Logger::instance().addSecret(value);
}

// The result the read transaction hands back to the UI thread. The state picks the log line, and
// token is filled only for Valid. A default-built value means Missing with an empty token.
struct AdminTokenRead {
    enum State { Missing, Expired, Valid } state = Missing;
    QString token;
};

} // namespace

// _secure is shared so each coroutine can copy it and keep the store alive across its suspension.
StorageService::StorageService(QObject *parent) : Registrable(parent), _secure(std::make_shared<SecureStore>()) {}
StorageService::~StorageService() = default;

QCoro::Task<StorageService *> StorageService::init() {
    // QPointer notices if the service is deleted while init is suspended; the checks after each
    // await then return null instead of touching members.
    QPointer self(this);
    auto task = PreferencesStore::open();
    auto prefs = co_await std::move(task);
    if (!self)
        co_return nullptr;
    _prefs = std::move(prefs);
    // A key that can no longer open the secure store is replaced with the store itself, so
    // credentials can be stored again (the user signs in again); otherwise every start would
    // fail the same way.
    auto secure = _secure;
    // A failed renewal is only logged: init still completes and gives this service.
    try {
        auto renewal = secure->renewIfKeyDamaged();
        const bool renewed = co_await std::move(renewal);
        if (renewed)
            logLine(QStringLiteral("⚠️ [STORAGE] Secure store key was damaged; kept it and the secure store as "
                                   ".corrupt and started a new secure store (sign in again)"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [STORAGE] Could not replace the damaged secure store key: ") + errorText(error));
    }
    if (!self)
        co_return nullptr;
    co_return this;
}

bool StorageService::isOpen() const { return _prefs != nullptr; }

// Every preference method goes through here, so each one throws AppError until init has stored a
// preferences store.
PreferencesStore &StorageService::prefs() const {
    if (!_prefs)
        throw AppError(QStringLiteral("StorageService is not initialized: call init() first"));
    return *_prefs;
}

void StorageService::write(const QString &key, const QVariant &value) { prefs().setValue(key, value); }

QVariant StorageService::readAs(const QString &key, QMetaType type) const { return prefs().value(key, type); }

void StorageService::remove(const QString &key) { prefs().remove(key); }

QCoro::Task<> StorageService::flush() {
    // Before init there is nothing to flush, and the task ends at once.
    auto prefs = _prefs; // stays alive while the write finishes
    if (!prefs)
        co_return;
    auto task = prefs->flush();
    co_await std::move(task);
}

QCoro::Task<std::optional<QString>> StorageService::readSecure(QString key) {
    auto secure = _secure;
    auto task = secure->read(key);
    const auto value = co_await std::move(task);
    // Only a value that was found is registered; a missing key gives none without touching the
    // Logger.
    if (value)
        registerSecret(key, *value);
    co_return value;
}

QCoro::Task<> StorageService::writeSecure(QString key, QString value) {
    // Registered before the write starts, so the value is masked even if the write then fails.
    registerSecret(key, value);
    auto secure = _secure;
    auto task = secure->write(key, value);
    co_await std::move(task);
}

QCoro::Task<> StorageService::deleteSecure(QString key) {
    auto secure = _secure;
    auto task = secure->remove(key);
    co_await std::move(task);
}

QCoro::Task<std::optional<QString>> StorageService::readUserToken() {
    try {
        // Any AppError from the store, such as a value that cannot be decrypted, ends here as a
        // log line and gives none.
        auto task = readSecure(QString::fromLatin1(StorageKeys::authToken));
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [STORAGE] Error reading user token: ") + errorText(error));
    }
    co_return std::nullopt;
}

// The token and its expiry are written, read and deleted together in one step of the
// secure store, so a reader never pairs a new token with the previous expiry.
QCoro::Task<> StorageService::writeAdminToken(QString token) {
    Logger::instance().addSecret(token);
    // The clock is read on the UI thread before the job runs. Example: written at 10:00, the
    // expiry is 09:00 the next day, because 10:00 + 82800 s = 09:00.
    const QString expiry = StoredTime::format(Clock::current().now().addSecs(kAdminTokenLifeSeconds));
    auto secure = _secure;
    std::function<bool(SecureEntries &)> edit = [token, expiry](SecureEntries &entries) {
        entries.set(QString::fromLatin1(StorageKeys::adminToken), token);
        entries.set(QString::fromLatin1(StorageKeys::adminTokenExpiry), expiry);
        return true;
    };
    auto task = secure->transact<bool>(std::move(edit));
    co_await std::move(task);
    logLine(QStringLiteral("🔐 [STORAGE] Admin JWT token stored securely"));
}

QCoro::Task<std::optional<QString>> StorageService::readAdminToken() {
    // now is captured by value because the edit runs on the store thread and may use only what it
    // was given.
    const QDateTime now = Clock::current().now();
    auto secure = _secure;
    AdminTokenRead read;
    try {
        std::function<AdminTokenRead(SecureEntries &)> edit = [now](SecureEntries &entries) {
            const auto token = entries.get(QString::fromLatin1(StorageKeys::adminToken));
            const auto expiryText = entries.get(QString::fromLatin1(StorageKeys::adminTokenExpiry));
            // If either half is missing, the read counts as no token, so a token without its
            // expiry is never returned.
            if (!token || !expiryText)
                return AdminTokenRead{};
            const auto expiry = StoredTime::parse(*expiryText);
            // This throw inside the job comes back as AppError and lands in the catch below, which
            // gives none and leaves both entries in the file.
            if (!expiry)
                throw AppError(QStringLiteral("Invalid admin token expiry: ") + *expiryText);
            // The test is strict: with expiry 09:00, a read at 09:01 is Expired while a read at
            // exactly 09:00 is still Valid. The removals mark the entries changed, so the job
            // saves the file in the same step.
            if (now > *expiry) {
                entries.remove(QString::fromLatin1(StorageKeys::adminToken));
                entries.remove(QString::fromLatin1(StorageKeys::adminTokenExpiry));
                return AdminTokenRead{AdminTokenRead::Expired, {}};
            }
            return AdminTokenRead{AdminTokenRead::Valid, *token};
        };
        auto task = secure->transact<AdminTokenRead>(std::move(edit));
        read = co_await std::move(task);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [STORAGE] Error reading admin token: ") + errorText(error));
        co_return std::nullopt;
    }
    // The log lines are written here on the UI thread from the returned state, not inside the job.
    switch (read.state) {
    case AdminTokenRead::Missing:
        logLine(QStringLiteral("⚠️ [STORAGE] No admin token found"));
        co_return std::nullopt;
    case AdminTokenRead::Expired:
        logLine(QStringLiteral("⚠️ [STORAGE] Admin token expired, removing..."));
        logLine(QStringLiteral("🗑️ [STORAGE] Admin token deleted"));
        co_return std::nullopt;
    case AdminTokenRead::Valid:
        break;
    }
    // Registered on each successful read, so the token is masked even when this run never wrote
    // it.
    Logger::instance().addSecret(read.token);
    logLine(QStringLiteral("✅ [STORAGE] Admin token retrieved and valid"));
    co_return read.token;
}

// Both keys are removed in one transaction; the log line follows only if the save did not throw.
QCoro::Task<> StorageService::deleteAdminToken() {
    auto secure = _secure;
    std::function<bool(SecureEntries &)> edit = [](SecureEntries &entries) {
        entries.remove(QString::fromLatin1(StorageKeys::adminToken));
        entries.remove(QString::fromLatin1(StorageKeys::adminTokenExpiry));
        return true;
    };
    auto task = secure->transact<bool>(std::move(edit));
    co_await std::move(task);
    logLine(QStringLiteral("🗑️ [STORAGE] Admin token deleted"));
}

// A missing, expired, unreadable or empty stored token all give false, since readAdminToken gives
// none for the first three.
QCoro::Task<bool> StorageService::hasValidAdminToken() {
    auto task = readAdminToken();
    const auto token = co_await std::move(task);
    co_return token && !token->isEmpty();
}
