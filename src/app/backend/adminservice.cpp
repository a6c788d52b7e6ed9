/*
 * Keeps a service-account session for the backend. It logs in with the configured credentials,
 * stores the returned token through StorageService, and arms a timer that logs in again
 * periodically. Its own lazily built HttpClient runs two hooks: tokenStep puts the stored token on
 * requests whose path counts as an admin endpoint, and renewAfterUnauthorized answers a 401 on
 * such a path by logging in again and resending the request once with the new token. Concurrent
 * logins share one run through the _loginRunning flag and the loginFinished signal. Most
 * coroutines hold a QPointer to the service and stop after an await if it was destroyed.
 */
#include "adminservice.h"

#include "app/core/clock.h"
#include "app/core/jsonsummary.h"
#include "app/core/logger.h"
#include "app/core/tasks.h"
#include "app/core/appconstants.h"
#include "app/utils/platformutils.h"
#include "servicetokenheader.h"
#include "app/storage/storageservice.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kLoginPath = QStringLiteral("/custom/v1/login");
const QString kServersPath = QStringLiteral("/custom/v1/servers");

// Reports only whether a value is present, so log lines about the password never carry its text.
QString setOrEmpty(const QString &value) { return value.isEmpty() ? QStringLiteral("[EMPTY]") : QStringLiteral("[SET]"); }

// Outside the coroutines: GCC 12 cannot compile string literals in braced lists inside one.
OrderedJson credentialsBody(const QString &username, const QString &password) {
    // Keys keep this order in the serialized body: username first, then password.
    return OrderedJson::object({{"username", username}, {"password", password}});
}
} // namespace

// The storage is held through a QPointer, so later checks see null once the StorageService is
// destroyed.
AdminService::AdminService(StorageService *storage, QObject *parent) : Registrable(parent), _storage(storage) {}

AdminService::~AdminService() = default;

// Builds the client on first use and returns the same one afterwards; onInit calls this up front
// so both steps are registered before the first login request goes out.
HttpClient &AdminService::client() {
    if (!_client) {
        const milliseconds timeout = AppConstants::getTimeoutDuration();
        // One timeout value fills all three timeout slots; the client is parented to the service,
        // so Qt deletes it together with the service.
        _client = new HttpClient(HttpClient::Options{AppConstants::baseUrl(), timeout, timeout, timeout}, this);
        // Every request passes through tokenStep, which may set the service token header before
        // sending.
        _client->addRequestStep([this](HttpRequest &request) { return tokenStep(request); });
        // Registered as a resending step, so a 401 on an admin path turns into a fresh login plus
        // one repeated request.
        _client->addErrorStep([this](const HttpRequestError &error) { return renewAfterUnauthorized(error); },
                              HttpClient::ErrorStepKind::Resending);
    }
    return *_client;
}

void AdminService::onInit() {
    client();
    // The login runs detached; the .then drops the boolean because performLogin already logs every
    // failure.
    spawn(loginAdmin().then([](bool) {}), QStringLiteral("[ADMIN] Initial admin login"));
    logLine(QStringLiteral("🔧 [ADMIN] Admin service initialized"));
}

void AdminService::onClose() {
    // Only stops the timer; it is not deleted here and stays owned by the service.
    if (_tokenRefreshTimer)
        _tokenRefreshTimer->stop();
}

// False before the first successful login, when no timer exists yet, and after onClose has stopped
// it.
bool AdminService::isTokenRefreshActive() const { return _tokenRefreshTimer && _tokenRefreshTimer->isActive(); }

// --- login -------------------------------------------------------------------------------

QCoro::Task<bool> AdminService::loginAdmin() {
    QPointer<AdminService> self(this);
    // Every caller that arrives while a login runs suspends here until loginFinished fires, then
    // returns that same result without sending its own request.
    if (_loginRunning) {
        // Single flight: share the running login's result.
        const bool shared = co_await qCoro(this, &AdminService::loginFinished);
        co_return shared;
    }
    _loginRunning = true;
    const bool success = co_await performLogin();
    // If the service died during the login its members can't be touched, so the flag and the
    // signal are left alone.
    if (!self)
        co_return success;
    // The flag is cleared before the signal, so a waiter that starts a new login when it wakes up
    // starts a real one instead of waiting again.
    _loginRunning = false;
    emit loginFinished(success);
    co_return success;
}

QCoro::Task<bool> AdminService::performLogin() {
    QPointer<AdminService> self(this);
    logLine(QStringLiteral("🔄 [ADMIN] Attempting admin login..."));
    const QString username = AppConstants::adminUsername();
    const QString password = AppConstants::adminPassword();
    // Registered as a secret before anything is logged or sent, even when the username turns out
    // to be missing.
    Logger::instance().addSecret(password);
    // Missing credentials fail at once; no network attempt is made.
    if (username.isEmpty() || password.isEmpty()) {
        logLine(QStringLiteral("❌ [ADMIN] Admin credentials not found in .env file!"));
        logLine(QStringLiteral("   ADMIN_USERNAME: ") + (username.isEmpty() ? QStringLiteral("[EMPTY]") : username));
        logLine(QStringLiteral("   ADMIN_PASSWORD is ") + setOrEmpty(password));
        co_return false;
    }

    // Only a thrown send error and a failed token write reach the retry path; a returned response
    // with a status other than 200, or a malformed 200 body, returns false at once.
    for (int attempt = 1; attempt <= kLoginAttempts; ++attempt) {
        logLine(QStringLiteral("🔄 [ADMIN] Admin login network attempt %1/%2...").arg(attempt).arg(kLoginAttempts));
        std::optional<HttpResponse> response;
        QString failure;
        std::optional<HttpRequestError> httpFailure;
        try {
            // An HttpRequestError keeps its full details for the final summary; other exceptions
            // keep only their text.
            response = co_await client().send(HttpRequest::post(kLoginPath, credentialsBody(username, password)));
        } catch (const HttpRequestError &error) {
            httpFailure = error;
            failure = errorText(error);
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!self)
            co_return false;

        if (response && response->status == 200) {
            QJsonValue body = response->body;
            // A 200 body may arrive as raw JSON text; it is parsed here so both shapes go through
            // the same object check below.
            if (body.isString()) {
                QJsonParseError parseError{};
                const QJsonDocument document = QJsonDocument::fromJson(body.toString().toUtf8(), &parseError);
                if (parseError.error != QJsonParseError::NoError) {
                    logLine(QStringLiteral("❌ [ADMIN] Failed to parse JSON response: ") + parseError.errorString());
                    co_return false;
                }
                // An array or an empty document ends up as a non-object and is rejected by the
                // next check.
                body = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
            }
            if (!body.isObject()) {
                logLine(QStringLiteral("❌ [ADMIN] Unexpected response format: ") + JsonSummary::kindName(body));
                co_return false;
            }
            const QJsonValue token = body.toObject().value(QStringLiteral("token"));
            // A missing, non-string or empty token counts as a failed login, with no retry.
            if (!token.isString() || token.toString().isEmpty()) {
                logLine(QStringLiteral("❌ [ADMIN] No valid token in response"));
                co_return false;
            }
            // Registered as a secret before it is stored or logged anywhere; only its length is
            // logged below.
            Logger::instance().addSecret(token.toString());
            try {
                co_await _storage->writeAdminToken(token.toString());
            } catch (const std::exception &error) {
                failure = errorText(error);
                // Clearing the response sends a failed token write down the same retry path as a
                // network error, with the write's error text as the reason.
                response.reset();
            }
            if (!self)
                co_return false;
            if (response) {
                logLine(QStringLiteral("✅ [ADMIN] Admin login successful, token stored"));
                logLine(QStringLiteral("🔑 [ADMIN] Token length: %1").arg(token.toString().size()));
                // Each successful login restarts the refresh period from now.
                _startTokenRefreshTimer();
                co_return true;
            }
        } else if (response) {
            logLine(QStringLiteral("❌ [ADMIN] Login failed with status: %1").arg(response->status));
            co_return false;
        }

        logLine(QStringLiteral("❌ [ADMIN] Admin login attempt %1 failed: %2").arg(attempt).arg(failure));
        if (attempt == kLoginAttempts) {
            logLine(QStringLiteral("❌ [ADMIN] All admin login attempts failed"));
            if (httpFailure)
                logLine(QStringLiteral("❌ [ADMIN] Kind: %1, message: %2, status: %3")
                            .arg(HttpRequestError::kindName(httpFailure->kind()), httpFailure->message())
                            .arg(httpFailure->status()));
            co_return false;
        }
        // Waits grow linearly: 2 s after attempt 1 and 4 s after attempt 2; attempt 3 is the last
        // one, so it never waits.
        logLine(QStringLiteral("⏳ [ADMIN] Retrying admin login in %1s...").arg(2 * attempt));
        co_await Clock::current().sleep(milliseconds(2000 * attempt));
        if (!self)
            co_return false;
    }
    co_return false;
}

// Goes through loginAdmin, so a timer refresh that fires during another login shares that login
// instead of starting a second one.
QCoro::Task<bool> AdminService::_refreshAdminToken() {
    // The stored token stays until a new login has replaced it.
    logLine(QStringLiteral("🔄 [ADMIN] Refreshing admin token..."));
    try {
        co_return co_await loginAdmin();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [ADMIN] Error refreshing admin token: ") + errorText(error));
    }
    co_return false;
}

// Reuses the one timer: a second call stops and restarts it instead of creating another, so only
// one timeout connection exists.
void AdminService::_startTokenRefreshTimer() {
    if (_tokenRefreshTimer)
        _tokenRefreshTimer->stop();
    else {
        _tokenRefreshTimer = new Timer(this);
        connect(_tokenRefreshTimer, &Timer::timeout, this, [this] {
            logLine(QStringLiteral("⏰ [ADMIN] Periodic admin token refresh..."));
            // The refresh runs detached, so the timer slot returns at once.
            spawn(_refreshAdminToken().then([](bool) {}), QStringLiteral("[ADMIN] Periodic admin token refresh"));
        });
    }
    const int hours = AppConstants::adminTokenRefreshHours();
    // Hours are widened to qint64 before multiplying; 24 hours gives 86,400,000 ms, and large hour
    // counts would overflow int.
    _tokenRefreshTimer->start(milliseconds(qint64(hours) * 3600 * 1000));
    logLine(QStringLiteral("⏰ [ADMIN] Token refresh timer started (every %1 hours)").arg(hours));
}

QCoro::Task<bool> AdminService::ensureAdminLoggedIn() {
    QPointer<AdminService> self(this);
    logLine(QStringLiteral("🔍 [ADMIN] Checking admin login status..."));
    try {
        // A stored token counts only when storage reports it valid and the read returns a
        // non-empty string; anything else leads to a fresh login.
        if (co_await _storage->hasValidAdminToken()) {
            const std::optional<QString> token = co_await _storage->readAdminToken();
            if (token && !token->isEmpty()) {
                logLine(QStringLiteral("✅ [ADMIN] Token verified: %1 characters").arg(token->size()));
                co_return true;
            }
        }
        if (!self)
            co_return false;
        logLine(QStringLiteral("⚠️ [ADMIN] No valid admin token, logging in..."));
        co_return co_await loginAdmin();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [ADMIN] Error ensuring admin login: ") + errorText(error));
    }
    co_return false;
}

QCoro::Task<> AdminService::initializeAdminServices() {
    QPointer<AdminService> self(this);
    logLine(QStringLiteral("🚀 [ADMIN] Initializing admin services..."));
    try {
        // Throws when storage is not open; the catch below turns that into a logged failure, and
        // no login is attempted.
        co_await debugAdminSetup();
        const bool loggedIn = co_await ensureAdminLoggedIn();
        if (!self)
            co_return;
        if (!loggedIn) {
            logLine(QStringLiteral("❌ [ADMIN] Failed to initialize admin services - login failed"));
            co_return;
        }
        // Started here as well because ensureAdminLoggedIn may return true from a stored token
        // without logging in, and a login is otherwise the only place the timer starts.
        _startTokenRefreshTimer();
        logLine(QStringLiteral("✅ [ADMIN] Admin services initialized successfully"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [ADMIN] Error initializing admin services: ") + errorText(error));
    }
}

// --- server list -------------------------------------------------------------------------

QCoro::Task<std::optional<HttpResponse>> AdminService::fetchAllServers() {
    QPointer<AdminService> self(this);
    logLine(QStringLiteral("🔄 [ADMIN] Fetching all servers..."));
    logLine(QStringLiteral("📱 [ADMIN] Platform: ") + AppConstants::kPlatform);
    logLine(QStringLiteral("🔧 [ADMIN] Expected protocol: ") + PlatformUtils::getExpectedProtocol());
    // Outside the try below: if storage is not open, the error thrown here reaches the caller
    // instead of becoming an empty result.
    co_await debugAdminSetup();
    if (!self)
        co_return std::nullopt;
    const bool loggedIn = co_await ensureAdminLoggedIn();
    if (!self || !loggedIn) {
        logLine(QStringLiteral("❌ [ADMIN] Failed to login as admin"));
        co_return std::nullopt;
    }
    // The server list is requested for this build's platform only.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), AppConstants::kPlatform);
    try {
        HttpResponse response = co_await client().get(kServersPath, query);
        // A response that comes back with a status other than 200 yields no result rather than an
        // exception.
        if (response.status != 200) {
            logLine(QStringLiteral("❌ [ADMIN] Server fetch failed with status: %1").arg(response.status));
            co_return std::nullopt;
        }
        logLine(QStringLiteral("✅ [ADMIN] Fetched %1 servers").arg(JsonSummary::entryCount(response.body)));
        if (response.body.isArray())
            logLine(QStringLiteral("📊 [ADMIN] Server protocols: ") + JsonSummary::protocolsOf(response.body));
        co_return response;
    } catch (const HttpRequestError &error) {
        logLine(QStringLiteral("❌ [ADMIN] Error fetching servers: ") + errorText(error));
        logLine(QStringLiteral("❌ [ADMIN] Status: %1").arg(error.status()));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [ADMIN] Error fetching servers: ") + errorText(error));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<HttpResponse>> AdminService::tokenStep(HttpRequest &request) {
    // Requests outside the admin endpoints pass untouched; this step never supplies a response
    // itself, it only sets the header.
    if (!AppConstants::isAdminEndpoint(request.path))
        co_return std::nullopt;
    QPointer<AdminService> self(this);
    std::optional<QString> token;
    // Plain ifs: GCC 12 miscompiles co_await inside ?:.
    if (_storage)
        token = co_await _storage->readAdminToken();
    if (!self)
        co_return std::nullopt;
    // Called even when no token was read, so ServiceTokenHeader decides how an absent token is
    // handled.
    ServiceTokenHeader::apply(request, token, QStringLiteral("[ADMIN]"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<HttpResponse>> AdminService::renewAfterUnauthorized(const HttpRequestError &error) {
    // Only a 401 on an admin endpoint is handled here; every other error is left to the client.
    if (!error.hasStatus(401) || !AppConstants::isAdminEndpoint(error.request().path))
        co_return std::nullopt;
    QPointer<AdminService> self(this);
    // Copied before the first suspension, because the error is held only by reference and the
    // resend below happens after several awaits.
    const HttpRequest failed = error.request();
    logLine(QStringLiteral("🚨 [ADMIN] Admin token expired or invalid, attempting refresh..."));
    const bool renewed = co_await _refreshAdminToken();
    // Returning no response leaves the original 401 to the client's normal error handling.
    if (!self || !renewed)
        co_return std::nullopt;
    const std::optional<QString> token = co_await _storage->readAdminToken();
    if (!self || !token || token->isEmpty())
        co_return std::nullopt;
    HttpRequest repeat = failed;
    // The renewed token is set directly on the copy as "Bearer " followed by its UTF-8 bytes.
    repeat.setHeader("Authorization", "Bearer " + token->toUtf8());
    try {
        // SkipResending keeps this second send out of the resending steps, so a repeated 401 can't
        // start another renewal.
        co_return co_await client().send(repeat, HttpClient::ErrorSteps::SkipResending);
    } catch (const std::exception &repeatError) {
        logLine(QStringLiteral("❌ [ADMIN] Retry after token refresh failed: ") + errorText(repeatError));
    }
    co_return std::nullopt;
}

// --- status ------------------------------------------------------------------------------

QCoro::Task<QVariantMap> AdminService::getAdminStatus() {
    QPointer<AdminService> self(this);
    // All three flags start false, which is what the caller gets if storage throws or the service
    // is destroyed midway.
    QVariantMap status{{QStringLiteral("isLoggedIn"), false},
                       {QStringLiteral("hasToken"), false},
                       {QStringLiteral("tokenRefreshActive"), false}};
    try {
        const bool loggedIn = co_await _storage->hasValidAdminToken();
        const std::optional<QString> token = co_await _storage->readAdminToken();
        if (!self)
            co_return status;
        status[QStringLiteral("isLoggedIn")] = loggedIn;
        // True whenever a token was read, even an empty one.
        status[QStringLiteral("hasToken")] = token.has_value();
        status[QStringLiteral("tokenRefreshActive")] = isTokenRefreshActive();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [ADMIN] Error getting admin status: ") + errorText(error));
    }
    co_return status;
}

QCoro::Task<> AdminService::debugAdminSetup() {
    // Checked before any await; the throw ends the coroutine, so awaiting callers receive the
    // AppError.
    if (!_storage || !_storage->isOpen())
        throw AppError(QStringLiteral("StorageService is not initialized"));
    logLine(QStringLiteral("🔍 [ADMIN] === ADMIN SETUP DEBUG ==="));
    logLine(QStringLiteral("🔍 [ADMIN] Username: ") + AppConstants::adminUsername());
    logLine(QStringLiteral("🔍 [ADMIN] Password is ") + setOrEmpty(AppConstants::adminPassword()));
    // A local QPointer notices a storage deleted during the first await; the token read is then
    // skipped and the report shows no token.
    QPointer<StorageService> storage = _storage;
    const bool valid = co_await storage->hasValidAdminToken();
    logLine(QStringLiteral("🔍 [ADMIN] Has valid token: %1").arg(valid ? "true" : "false"));
    std::optional<QString> token;
    if (storage)
        token = co_await storage->readAdminToken();
    logLine(QStringLiteral("🔍 [ADMIN] Token exists: %1, length: %2")
                .arg(token ? "true" : "false")
                .arg(token ? token->size() : 0));
    logLine(QStringLiteral("🔍 [ADMIN] Storage open: %1").arg(storage && storage->isOpen() ? "true" : "false"));
    logLine(QStringLiteral("🔍 [ADMIN] === END DEBUG ==="));
}
