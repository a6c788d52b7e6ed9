#pragma once

#include "app/core/registrable.h"
#include "httpclient.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class StorageService;
class Timer;

// Keeps the client signed in as the service account of the configuration: logs in, keeps
// the service token in the secure store (through StorageService), renews it every
// ADMIN_TOKEN_REFRESH_HOURS hours, and fetches the full server list with it.
//
// Logins are single-flight: a login asked for while one runs waits for that one's result.
// A renewal logs in first and replaces the stored token only when the new login succeeds,
// so requests never go out in a gap without a token.
class AdminService : public Registrable {
    Q_OBJECT
public:
    static constexpr int kLoginAttempts = 3;

    explicit AdminService(StorageService *storage, QObject *parent = nullptr);
    ~AdminService() override;

    // Builds the client, starts a login without waiting for it.
    void onInit() override;
    // Stops the refresh timer; the stored token stays for the next run.
    void onClose() override;

    QCoro::Task<bool> loginAdmin();
    QCoro::Task<bool> ensureAdminLoggedIn();
    QCoro::Task<> initializeAdminServices();
    // The backend's answer with the full server list, or none.
    QCoro::Task<std::optional<HttpResponse>> fetchAllServers();
    // "isLoggedIn", "hasToken", "tokenRefreshActive".
    QCoro::Task<QVariantMap> getAdminStatus();
    // Diagnostic log lines only; fails when the storage is not open.
    QCoro::Task<> debugAdminSetup();

    bool isTokenRefreshActive() const;

signals:
    void loginFinished(bool success);

private:
    QCoro::Task<bool> performLogin();
    QCoro::Task<bool> _refreshAdminToken();
    void _startTokenRefreshTimer();
    QCoro::Task<std::optional<HttpResponse>> tokenStep(HttpRequest &request);
    QCoro::Task<std::optional<HttpResponse>> renewAfterUnauthorized(const HttpRequestError &error);
    HttpClient &client();

    QPointer<StorageService> _storage;
    HttpClient *_client = nullptr;
    Timer *_tokenRefreshTimer = nullptr;
    bool _loginRunning = false;
};
