#pragma once

#include "app/core/registrable.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class PreferencesStore;
class SecureStore;

// Keys of the two stores. No other key is written by the client.
namespace StorageKeys {
// Preferences
// The account record as JSON text. It never holds the user's token: the token lives only in
// the secure store under authToken, so whoever writes this key strips "token" first and
// whoever restores the account puts the token back from readUserToken().
inline constexpr char userData[] = "user_data";
inline constexpr char serversData[] = "servers_data";
inline constexpr char serversLastFetch[] = "servers_last_fetch";
inline constexpr char lastSelectedServerId[] = "last_selected_server_id";
inline constexpr char plansData[] = "servers_data_plans";
inline constexpr char plansLastFetch[] = "servers_last_fetch_plans";
inline constexpr char cachedTerms[] = "cached_terms_content";
inline constexpr char cachedPrivacy[] = "cached_privacy_content";
inline constexpr char legalDocsLastFetch[] = "legal_docs_last_fetch";
inline constexpr char disclosureAccepted[] = "halvovpn_disclosure_accepted";
inline constexpr char disclosureVersion[] = "halvovpn_disclosure_version";
inline constexpr char disclosureDate[] = "halvovpn_disclosure_date";
// Secure store
inline constexpr char authToken[] = "auth_token";
inline constexpr char adminToken[] = "admin_jwt_token";
inline constexpr char adminTokenExpiry[] = "admin_token_expiry";
inline constexpr char deviceId[] = "halvovpn_device_id";
} // namespace StorageKeys

// The client's gateway to its two local stores: the preferences (plain typed key-value
// pairs) and the secure store (encrypted credentials). Open it with init() before
// registering it; every preference operation on a store that is not open throws AppError.
//
// Preference reads and writes act on the copy in memory at once; the disk write runs in the
// background and nobody waits for it. Secure operations are asynchronous; the plain ones
// (readSecure, writeSecure, deleteSecure) and writeAdminToken / deleteAdminToken pass store
// failures on as AppError, readUserToken and readAdminToken log them and give none.
// Every secure value read or written (but the expiry time) is registered with the Logger
// as a secret. Coroutines take their arguments by value, so a task may outlive the caller's
// temporaries.
class StorageService : public Registrable {
    Q_OBJECT
public:
    explicit StorageService(QObject *parent = nullptr);
    ~StorageService() override;

    // Opens the preferences store; gives this service.
    QCoro::Task<StorageService *> init();
    bool isOpen() const;

    // Stores text, integers, booleans and floating-point numbers. Any other kind (a map, a
    // list, an invalid value) is silently not stored.
    void write(const QString &key, const QVariant &value);

    // The stored value in the kind the caller asks for (QString, bool, int, qint64, double);
    // none when the key is missing. A value of another kind throws AppError (type error).
    template <class T = QString> std::optional<T> read(const QString &key) const {
        const QVariant value = readAs(key, QMetaType::fromType<T>());
        if (!value.isValid())
            return std::nullopt;
        return value.value<T>();
    }

    // Removes the key; the disk write runs in the background.
    void remove(const QString &key);

    // Waits until every preference change made so far is on disk (tests, shutdown).
    QCoro::Task<> flush();

    QCoro::Task<std::optional<QString>> readSecure(QString key);
    QCoro::Task<> writeSecure(QString key, QString value);
    QCoro::Task<> deleteSecure(QString key);

    // readSecure("auth_token"); a store failure is logged and gives none.
    QCoro::Task<std::optional<QString>> readUserToken();

    // The service token with its expiry (now + 23 h), kept paired for concurrent callers.
    QCoro::Task<> writeAdminToken(QString token);
    // The token while its expiry lies ahead; an expired token is deleted. Failures give none.
    QCoro::Task<std::optional<QString>> readAdminToken();
    QCoro::Task<> deleteAdminToken();
    QCoro::Task<bool> hasValidAdminToken();

private:
    QVariant readAs(const QString &key, QMetaType type) const;
    PreferencesStore &prefs() const;

    std::shared_ptr<PreferencesStore> _prefs;
    std::shared_ptr<SecureStore> _secure;
};
