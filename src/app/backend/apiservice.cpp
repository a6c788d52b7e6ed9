/*
 * Wraps the backend's user endpoints as coroutines that return the HTTP response or throw the
 * request error. Two HttpClients share one base URL and timeout: the user client adds the stored
 * user token and an app-version header, while the service client adds the stored service token
 * through ServiceTokenHeader and logs 401s. Both resend transient failures through retryStep,
 * which picks the client again by path for each try. Every endpoint here goes out on the user
 * client through send, while the IP and geo lookups use a throwaway client with no steps.
 * Passwords, codes, device ids and tokens found in replies are registered as logger secrets.
 */
#include "apiservice.h"

#include "app/core/clock.h"
#include "app/core/jsonsummary.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/validators.h"
#include "app/core/appconstants.h"
#include "servicetokenheader.h"
#include "app/storage/storageservice.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace {
const QString kLoginPath = QStringLiteral("/custom/v1/login");
const QString kRegisterPath = QStringLiteral("/custom/v1/register");
const QString kServersPath = QStringLiteral("/custom/v1/servers");
const QString kDisconnectPath = QStringLiteral("/custom/v1/connection/disconnect");

// Login, register and any path containing "/token" go out without the user's bearer token; the
// version header is still added.
bool skipsUserToken(const QString &path) {
    return path == kLoginPath || path == kRegisterPath || path.contains(QLatin1String("/token"));
}

// Used only to choose the client for a resend: a path containing "admin" or the server-list path
// goes on the service client, so a retried server-list request carries the service token even
// though its first try used the user client.
bool goesOnServiceClient(const QString &path) {
    return path.contains(QLatin1String("admin")) || path.contains(kServersPath);
}

// Only a literal address may enter the lookup URL: a dotted IPv4 address or an IPv6 address.
bool isLiteralIp(const QString &text) {
    if (Validators::isDottedIpv4(text))
        return true;
    // IPv6 text needs a colon, must parse, must be IPv6 and must carry no scope, so "fe80::1%eth0"
    // and host names such as "example.com" are refused.
    QHostAddress address;
    return text.contains(QLatin1Char(':')) && address.setAddress(text) &&
           address.protocol() == QAbstractSocket::IPv6Protocol && address.scopeId().isEmpty();
}

// Looks for each key both at the top level and inside a "data" object; a missing or non-object
// "data" reads as empty and non-string values are skipped, so {"data":{"token":"x"}} registers x.
void rememberSecretsOf(const HttpResponse &response, const QStringList &keys) {
    if (!response.body.isObject())
        return;
    const QJsonObject body = response.body.toObject();
    const QJsonObject data = body.value(QStringLiteral("data")).toObject();
    for (const QString &key : keys) {
        for (const QJsonValue &value : {body.value(key), data.value(key)})
            if (value.isString())
                Logger::instance().addSecret(value.toString());
    }
}

// Bodies are built outside the coroutines: GCC 12 cannot compile string literals in braced
// lists inside a coroutine.
OrderedJson loginBody(const QString &username, const QString &password) {
    return OrderedJson::object({{"username", username}, {"password", password}});
}

OrderedJson registerBody(const QString &username, const QString &email, const QString &password, bool terms,
                         bool privacy) {
    // terms_version and privacy_version are fixed at "1.0"; the two acceptance flags go as JSON
    // booleans.
    return OrderedJson::object({{"username", username},
                                {"email", email},
                                {"password", password},
                                {"accepted_terms", terms},
                                {"accepted_privacy", privacy},
                                {"terms_version", "1.0"},
                                {"privacy_version", "1.0"}});
}

OrderedJson connectionBody(const ConnectionRegistration &registration) {
    // The platform comes from the build, not from the registration.
    OrderedJson body = OrderedJson::object({{"device_id", registration.deviceId},
                                            {"device_name", registration.deviceName},
                                            {"platform", AppConstants::kPlatform},
                                            {"server_id", registration.serverId},
                                            {"server_name", registration.serverName}});
    // Empty location fields are left out of the body entirely rather than sent as empty strings.
    if (!registration.realIp.isEmpty())
        body.set(QStringLiteral("real_ip"), registration.realIp);
    if (!registration.country.isEmpty())
        body.set(QStringLiteral("country"), registration.country);
    if (!registration.city.isEmpty())
        body.set(QStringLiteral("city"), registration.city);
    return body;
}

// Builds a one-key object with set; twoFields adds a second key after it, keeping insertion order.
OrderedJson singleField(const QString &key, const QString &value) {
    OrderedJson body = OrderedJson::object();
    body.set(key, value);
    return body;
}

OrderedJson twoFields(const QString &key1, const QString &value1, const QString &key2, const QString &value2) {
    OrderedJson body = singleField(key1, value1);
    body.set(key2, value2);
    return body;
}
} // namespace

// All three timeout slots get the same value, and both clients are built from these options.
HttpClient::Options ApiService::backendOptions() {
    const milliseconds timeout = AppConstants::getTimeoutDuration();
    return HttpClient::Options{AppConstants::baseUrl(), timeout, timeout, timeout};
}

ApiService::ApiService(QObject *parent)
    : Registrable(parent), _storage(locate<StorageService>()), _userClient(new HttpClient(backendOptions(), this)),
      _adminClient(new HttpClient(backendOptions(), this)) {
    _userClient->addRequestStep([this](HttpRequest &request) { return userHeaderStep(request); });
    // The retry step is the only error step on the user client.
    _userClient->addErrorStep([this](const HttpRequestError &error) { return retryStep(error); },
                              HttpClient::ErrorStepKind::Resending);

    _adminClient->addRequestStep([this](HttpRequest &request) { return serviceHeaderStep(request); });
    // Registered before the retry step; it only logs a 401 and never returns a response, and
    // shouldRetry refuses 401, so a service 401 is logged but not resent.
    _adminClient->addErrorStep([](const HttpRequestError &error) -> QCoro::Task<std::optional<HttpResponse>> {
        if (error.hasStatus(401))
            logLine(QStringLiteral("🚨 [API] Admin token expired for: ") + error.request().path);
        co_return std::nullopt;
    });
    _adminClient->addErrorStep([this](const HttpRequestError &error) { return retryStep(error); },
                               HttpClient::ErrorStepKind::Resending);
}

// --- steps -------------------------------------------------------------------------------

QCoro::Task<std::optional<HttpResponse>> ApiService::userHeaderStep(HttpRequest &request) {
    QPointer<ApiService> self(this);
    // The token read is skipped for paths that must not carry it and when storage is gone.
    if (!skipsUserToken(request.path) && _storage) {
        const std::optional<QString> token = co_await _storage->readUserToken();
        if (!self)
            co_return std::nullopt;
        if (token && !token->isEmpty()) {
            // Registered as a secret each time it is read, before it enters a header.
            Logger::instance().addSecret(*token);
            request.setHeader("Authorization", "Bearer " + token->toUtf8());
        }
    }
    // Set on every request, including login and register.
    request.setHeader("X-App-Version-Code", QByteArray::number(AppConstants::kVersionCode));
    co_return std::nullopt;
}

QCoro::Task<std::optional<HttpResponse>> ApiService::serviceHeaderStep(HttpRequest &request) {
    QPointer<ApiService> self(this);
    std::optional<QString> token;
    if (_storage)
        token = co_await _storage->readAdminToken();
    if (!self)
        co_return std::nullopt;
    ServiceTokenHeader::apply(request, token, QStringLiteral("[API]"));
    co_return std::nullopt;
}

// Cancelled requests and 401/403 are never resent; connection, receive and send timeouts and
// statuses 429, 500, 502 and 503 are; anything else, such as 404 or 504, is not.
bool ApiService::shouldRetry(const HttpRequestError &error) {
    using Kind = HttpRequestError::Kind;
    if (error.kind() == Kind::Cancelled)
        return false;
    if (error.hasStatus(401) || error.hasStatus(403))
        return false;
    if (error.kind() == Kind::ConnectionTimeout)
        return true;
    if (error.kind() == Kind::ReceiveTimeout || error.kind() == Kind::SendTimeout || error.hasStatus(429) ||
        error.hasStatus(500) || error.hasStatus(502))
        return true;
    return error.hasStatus(503);
}

milliseconds ApiService::retryWait(const HttpRequestError &firstError, int attempt) {
    // After a 429 the wait is 5 + 2 × attempt seconds: 7, 9 and 11 s for attempts 1 to 3.
    if (firstError.hasStatus(429))
        return milliseconds((5 + 2 * attempt) * 1000);
    // Otherwise the wait doubles: 1, 2 and 4 s for attempts 1 to 3.
    return milliseconds((1 << (attempt - 1)) * 1000);
}

QCoro::Task<std::optional<HttpResponse>> ApiService::retryStep(const HttpRequestError &error) {
    // Returning no response lets the error go on unchanged.
    if (!shouldRetry(error))
        co_return std::nullopt;
    co_return co_await retryRequest(error);
}

// Takes the error by value so it survives the sleeps; the wait schedule comes from this first
// error on every attempt, even if later tries fail differently.
QCoro::Task<HttpResponse> ApiService::retryRequest(HttpRequestError firstError) {
    QPointer<ApiService> self(this);
    for (int attempt = 1; attempt <= kRetryAttempts; ++attempt) {
        const milliseconds wait = retryWait(firstError, attempt);
        logLine(QStringLiteral("⏳ [API] Retrying request (%1/%2) after %3s...")
                    .arg(attempt)
                    .arg(kRetryAttempts)
                    .arg(wait.count() / 1000));
        co_await Clock::current().sleep(wait);
        // If the service was destroyed during the sleep, the original error is thrown without
        // trying again.
        if (!self)
            throw firstError;
        // The client is chosen anew on each attempt from the request path.
        HttpClient *target = goesOnServiceClient(firstError.request().path) ? _adminClient : _userClient;
        try {
            // SkipResending keeps this send out of the resending steps, so a failed retry doesn't
            // start a nested round of retries inside this loop.
            HttpResponse response = co_await target->send(firstError.request(), HttpClient::ErrorSteps::SkipResending);
            logLine(QStringLiteral("✅ [API] Retry successful on attempt %1").arg(attempt));
            co_return response;
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ [API] Retry attempt %1 failed: %2").arg(attempt).arg(errorText(error)));
        }
        if (!self)
            throw firstError;
    }
    // After the last attempt the first error is thrown, not the most recent one.
    logLine(QStringLiteral("❌ [API] All retry attempts exhausted"));
    throw firstError;
}

// --- plumbing ----------------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiService::send(HttpRequest request, QString errorLog) {
    // Only HttpRequestError is caught and logged; any other exception passes through unlogged.
    std::optional<HttpRequestError> failure;
    try {
        co_return co_await _userClient->send(std::move(request));
    } catch (const HttpRequestError &error) {
        failure = error;
    }
    // An empty errorLog means no log line here; the error is rethrown either way.
    if (!errorLog.isEmpty())
        logLine(QStringLiteral("❌ [API] ") + errorLog + errorText(*failure));
    throw *failure;
}

QCoro::Task<HttpResponse> ApiService::lookup(QString url, milliseconds timeout) {
    // With an empty base URL the url must be absolute, and with no steps no token header is added
    // and failures are not retried; the client lives only for this call.
    HttpClient client(HttpClient::Options{QString(), timeout, timeout, timeout});
    co_return co_await client.get(url);
}

// --- endpoints ---------------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiService::login(const QString &username, const QString &password) {
    // Registered as a secret before the request is sent.
    Logger::instance().addSecret(password);
    logLine(QStringLiteral("🔐 [API] Signing in..."));
    HttpResponse response = co_await send(HttpRequest::post(kLoginPath, loginBody(username, password)), QString());
    // A token in the reply, at the top level or under "data", is registered as a secret.
    rememberSecretsOf(response, {QStringLiteral("token")});
    co_return response;
}

QCoro::Task<HttpResponse> ApiService::registerAccount(const QString &username, const QString &email,
                                                      const QString &password, bool termsAccepted,
                                                      bool privacyAccepted) {
    Logger::instance().addSecret(password);
    logLine(QStringLiteral("📝 [API] Registering a new account..."));
    co_return co_await send(
        HttpRequest::post(kRegisterPath, registerBody(username, email, password, termsAccepted, privacyAccepted)),
        QString());
}

QCoro::Task<HttpResponse> ApiService::getUserProfile() {
    logLine(QStringLiteral("👤 [API] Fetching user profile..."));
    co_return co_await send(HttpRequest::get(QStringLiteral("/custom/v1/user/profile")),
                            QStringLiteral("Error fetching user profile: "));
}

QCoro::Task<HttpResponse> ApiService::updateUserProfile(const OrderedJson &data) {
    logLine(QStringLiteral("✏️ [API] Updating user profile..."));
    co_return co_await send(HttpRequest::post(QStringLiteral("/custom/v1/update-user"), data),
                            QStringLiteral("Error updating user profile: "));
}

QCoro::Task<HttpResponse> ApiService::checkMembershipStatus() {
    logLine(QStringLiteral("🔍 [API] Checking membership status..."));
    co_return co_await send(HttpRequest::get(QStringLiteral("/custom/v1/user/membership/status")),
                            QStringLiteral("Error checking membership status: "));
}

QCoro::Task<HttpResponse> ApiService::getAvailableServers() {
    logLine(QStringLiteral("🌐 [API] Fetching VPN servers with user auth..."));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), AppConstants::kPlatform);
    HttpResponse response =
        co_await send(HttpRequest::get(kServersPath, query), QStringLiteral("Error fetching VPN servers with user auth: "));
    logLine(QStringLiteral("✅ [API] Received %1 servers").arg(JsonSummary::entryCount(response.body)));
    if (response.body.isArray())
        logLine(QStringLiteral("📊 [API] Server protocols: ") + JsonSummary::protocolsOf(response.body));
    co_return response;
}

QCoro::Task<HttpResponse> ApiService::getCurrentIP() {
    logLine(QStringLiteral("🌐 [API] Getting current IP..."));
    std::optional<HttpRequestError> failure;
    try {
        // Asks the ipify service for JSON output, with the ip_detection adaptive timeout.
        HttpResponse response = co_await lookup(AppConstants::ipifyUrl() + QStringLiteral("?format=json"),
                                                AppConstants::getAdaptiveTimeout(QStringLiteral("ip_detection")));
        // Logs the raw body text, not parsed JSON.
        logLine(QStringLiteral("✅ [API] Current IP response: ") + QString::fromUtf8(response.rawBody).trimmed());
        co_return response;
    } catch (const HttpRequestError &error) {
        failure = error;
    }
    logLine(QStringLiteral("❌ [API] Error getting current IP: ") + errorText(*failure));
    throw *failure;
}

QCoro::Task<HttpResponse> ApiService::getGeoIPInfo(const QString &ip) {
    logLine(QStringLiteral("🌍 [API] Getting geo info for ") + ip);
    // Checked before building the URL, so only a literal address can become a path segment;
    // anything else throws an AppError, which is not an HttpRequestError.
    if (!isLiteralIp(ip)) {
        const AppError refused(QStringLiteral("Not an IP address: ") + ip);
        logLine(QStringLiteral("❌ [API] Error getting geo info for ") + ip + QStringLiteral(": ") + refused.text());
        throw refused;
    }
    // Percent-encoding turns IPv6 colons into %3A: 2001:db8::1 becomes 2001%3Adb8%3A%3A1, followed
    // by /json/.
    const QString url = AppConstants::geoipUrl() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(ip)) +
                        QStringLiteral("/json/");
    std::optional<HttpRequestError> failure;
    try {
        HttpResponse response = co_await lookup(url, AppConstants::getAdaptiveTimeout(QStringLiteral("geo_location")));
        logLine(QStringLiteral("✅ [API] Geo info received for ") + ip);
        co_return response;
    } catch (const HttpRequestError &error) {
        failure = error;
    }
    logLine(QStringLiteral("❌ [API] Error getting geo info for ") + ip + QStringLiteral(": ") + errorText(*failure));
    throw *failure;
}

QCoro::Task<HttpResponse> ApiService::registerConnection(const ConnectionRegistration &registration) {
    // The device id counts as a secret; the location fields are logged in plain text.
    Logger::instance().addSecret(registration.deviceId);
    logLine(QStringLiteral("📡 [API] Registering connection..."));
    if (!registration.realIp.isEmpty())
        logLine(QStringLiteral("🌐 [API] Including real IP: ") + registration.realIp);
    if (!registration.country.isEmpty())
        logLine(QStringLiteral("🌍 [API] Including country: ") + registration.country);
    if (!registration.city.isEmpty())
        logLine(QStringLiteral("📍 [API] Including city: ") + registration.city);
    HttpResponse response = co_await send(HttpRequest::post(QStringLiteral("/custom/v1/connection/register"), connectionBody(registration)),
                                          QStringLiteral("Error registering connection: "));
    // A session_token in the reply, at the top level or under "data", is registered as a secret.
    rememberSecretsOf(response, {QStringLiteral("session_token")});
    co_return response;
}

QCoro::Task<HttpResponse> ApiService::sendHeartbeat(const QString &sessionToken) {
    // Logs nothing unless it fails.
    Logger::instance().addSecret(sessionToken);
    co_return co_await send(HttpRequest::post(QStringLiteral("/custom/v1/connection/heartbeat"),
                                              singleField(QStringLiteral("session_token"), sessionToken)),
                            QStringLiteral("Error sending heartbeat: "));
}

QCoro::Task<HttpResponse> ApiService::disconnectConnection(const QString &sessionToken) {
    Logger::instance().addSecret(sessionToken);
    logLine(QStringLiteral("🔌 [API] Disconnecting connection..."));
    co_return co_await send(HttpRequest::post(kDisconnectPath, singleField(QStringLiteral("session_token"), sessionToken)),
                            QStringLiteral("Error disconnecting connection: "));
}

QCoro::Task<HttpResponse> ApiService::disconnectOtherDevice(qint64 connectionId) {
    logLine(QStringLiteral("🔌 [API] Disconnecting other device %1...").arg(connectionId));
    // The id becomes a path segment and no body is sent: 42 gives
    // /custom/v1/connection/disconnect/42.
    co_return co_await send(HttpRequest::post(kDisconnectPath + QLatin1Char('/') + QString::number(connectionId)),
                            QStringLiteral("Error disconnecting other device: "));
}

QCoro::Task<HttpResponse> ApiService::getActiveConnections() {
    logLine(QStringLiteral("📋 [API] Fetching active connections..."));
    co_return co_await send(HttpRequest::get(QStringLiteral("/custom/v1/connection/active")),
                            QStringLiteral("Error fetching active connections: "));
}

QCoro::Task<HttpResponse> ApiService::checkDeviceLimit() {
    std::optional<HttpRequestError> failure;
    try {
        // send logs nothing here because errorLog is empty; the catch below writes the one log
        // line with its own prefix.
        co_return co_await send(HttpRequest::get(QStringLiteral("/custom/v1/connection/check-limit")), QString());
    } catch (const HttpRequestError &error) {
        failure = error;
    }
    logLine(QStringLiteral("❌ [API : checkDeviceLimit] Error checking device limit: ") + errorText(*failure));
    throw *failure;
}

QCoro::Task<HttpResponse> ApiService::getMembershipPlans() {
    logLine(QStringLiteral("📦 [API] Fetching membership plans..."));
    HttpResponse response = co_await send(HttpRequest::get(QStringLiteral("/custom/v1/membership-plans")),
                                          QStringLiteral("Error fetching membership plans: "));
    if (response.body.isObject()) {
        const QJsonValue count = response.body.toObject().value(QStringLiteral("count"));
        // A missing or null count is shown as 0; any other value is shown through its variant
        // text, so 3 shows as 3.
        const QString shown = count.isUndefined() || count.isNull() ? QStringLiteral("0") : count.toVariant().toString();
        logLine(QStringLiteral("✅ [API] Successfully fetched %1 membership plans").arg(shown));
    }
    co_return response;
}

QCoro::Task<HttpResponse> ApiService::generateBridgeToken(const QString &selectedPlanId) {
    logLine(QStringLiteral("🎫 [API] Generating bridge token..."));
    // An empty plan id sends an empty object instead of a blank selected_plan field.
    const OrderedJson body = selectedPlanId.isEmpty() ? OrderedJson::object() : singleField(QStringLiteral("selected_plan"), selectedPlanId);
    if (!selectedPlanId.isEmpty()) {
        logLine(QStringLiteral("🎯 [API] Including selected plan: ") + selectedPlanId);
    }
    HttpResponse response = co_await send(HttpRequest::post(QStringLiteral("/custom/v1/generate-bridge-token"), body),
                                          QStringLiteral("Error generating bridge token: "));
    rememberSecretsOf(response, {QStringLiteral("bridge_token")});
    co_return response;
}

QCoro::Task<HttpResponse> ApiService::getLegalDocuments() {
    co_return co_await send(HttpRequest::get(QStringLiteral("/custom/v1/legal/documents")), QString());
}

QCoro::Task<HttpResponse> ApiService::getSocialLinks() {
    logLine(QStringLiteral("🔗 [API] Fetching social links..."));
    co_return co_await send(HttpRequest::get(QStringLiteral("/custom/v1/client/social-links")),
                            QStringLiteral("Error fetching social links: "));
}

QCoro::Task<HttpResponse> ApiService::initiatePasswordReset(const QString &email) {
    // The email is not registered as a secret; only the code and the new password below are.
    co_return co_await send(
        HttpRequest::post(QStringLiteral("/password-reset/v1/initiate"), singleField(QStringLiteral("email"), email)), QString());
}

QCoro::Task<HttpResponse> ApiService::verifyResetCode(const QString &email, const QString &code) {
    Logger::instance().addSecret(code);
    co_return co_await send(HttpRequest::post(QStringLiteral("/password-reset/v1/verify"),
                                              twoFields(QStringLiteral("email"), email, QStringLiteral("verification_code"), code)),
                            QString());
}

QCoro::Task<HttpResponse> ApiService::setNewPassword(const QString &email, const QString &newPassword) {
    Logger::instance().addSecret(newPassword);
    co_return co_await send(HttpRequest::post(QStringLiteral("/password-reset/v1/set-password"),
                                              twoFields(QStringLiteral("email"), email, QStringLiteral("new_password"), newPassword)),
                            QString());
}
