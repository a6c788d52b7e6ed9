#pragma once

#include "app/core/registrable.h"
#include "httpclient.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class StorageService;

// What a connection is registered with (see ApiService::registerConnection). City, country
// and real address are sent only when they are not empty.
struct ConnectionRegistration {
    QString city;
    QString country;
    QString deviceId;
    QString deviceName;
    QString realIp;
    qint64 serverId = 0;
    QString serverName;
};

// The gateway to the service's backend. Owns two clients on the base address: the user
// client, which signs requests with the signed-in user's token and the version code, and
// the service-token client, which signs them with the service account's token. Both retry
// transient failures; the copies of a failed server-list request go out with the service
// token. Every endpoint gives the answer as it came; answers outside 200..299 and transport
// failures arrive as HttpRequestError. Tokens are read from the storage for every request.
class ApiService : public Registrable {
    Q_OBJECT
public:
    static constexpr int kRetryAttempts = 3;

    // Finds the registered StorageService; throws AppError when there is none.
    explicit ApiService(QObject *parent = nullptr);

    QCoro::Task<HttpResponse> login(const QString &username, const QString &password);
    // The backend's "register" operation ("register" is a C++ keyword).
    QCoro::Task<HttpResponse> registerAccount(const QString &username, const QString &email, const QString &password,
                                              bool termsAccepted, bool privacyAccepted);
    QCoro::Task<HttpResponse> getUserProfile();
    QCoro::Task<HttpResponse> updateUserProfile(const OrderedJson &data);
    QCoro::Task<HttpResponse> checkMembershipStatus();
    QCoro::Task<HttpResponse> getAvailableServers();
    QCoro::Task<HttpResponse> getCurrentIP();
    QCoro::Task<HttpResponse> getGeoIPInfo(const QString &ip);
    QCoro::Task<HttpResponse> registerConnection(const ConnectionRegistration &registration);
    QCoro::Task<HttpResponse> sendHeartbeat(const QString &sessionToken);
    QCoro::Task<HttpResponse> disconnectConnection(const QString &sessionToken);
    QCoro::Task<HttpResponse> disconnectOtherDevice(qint64 connectionId);
    QCoro::Task<HttpResponse> getActiveConnections();
    QCoro::Task<HttpResponse> checkDeviceLimit();
    QCoro::Task<HttpResponse> getMembershipPlans();
    QCoro::Task<HttpResponse> generateBridgeToken(const QString &selectedPlanId);
    QCoro::Task<HttpResponse> getLegalDocuments();
    QCoro::Task<HttpResponse> getSocialLinks();
    QCoro::Task<HttpResponse> initiatePasswordReset(const QString &email);
    QCoro::Task<HttpResponse> verifyResetCode(const QString &email, const QString &code);
    QCoro::Task<HttpResponse> setNewPassword(const QString &email, const QString &newPassword);

    // The retry policy: whether an error is retried, and the wait before attempt n (1..3).
    static bool shouldRetry(const HttpRequestError &error);
    static milliseconds retryWait(const HttpRequestError &firstError, int attempt);

private:
    QCoro::Task<std::optional<HttpResponse>> userHeaderStep(HttpRequest &request);
    QCoro::Task<std::optional<HttpResponse>> serviceHeaderStep(HttpRequest &request);
    QCoro::Task<std::optional<HttpResponse>> retryStep(const HttpRequestError &error);
    QCoro::Task<HttpResponse> retryRequest(HttpRequestError firstError);

    // Sends on the user client; on failure logs "❌ [API] " + errorLog + the error (when
    // errorLog is not empty) and passes the error on.
    QCoro::Task<HttpResponse> send(HttpRequest request, QString errorLog);
    // A one-off client without base address, steps or retries (public lookups).
    static QCoro::Task<HttpResponse> lookup(QString url, milliseconds timeout);

    static HttpClient::Options backendOptions();

    QPointer<StorageService> _storage;
    HttpClient *_userClient;
    HttpClient *_adminClient;
};
