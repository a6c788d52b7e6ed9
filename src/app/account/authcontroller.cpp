/*
 * Owns the signed-in account as an optional User and drives restore, sign-in, registration,
 * profile refresh, sign-out, coin changes and the membership poll. The token lives in the secure
 * store and the rest of the account lives in plain storage, and restore reads both back.
 * _generation is raised on every sign-in, sign-out and close; coroutines capture it and drop
 * answers once it has moved, while a QPointer checked after each co_await stops work on a
 * destroyed controller. VPN and server-list actions go through hooks given by setConnectionHooks
 * and setServerListHooks. Missing hooks surface as logged errors, or as a sign-out during restore.
 * Views call the start* entry points, which spawn the tasks and emit the matching *Finished
 * signals.
 */
#include "authcontroller.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/backend/apiservice.h"
#include "app/backend/httprequesterror.h"
#include "app/storage/storageservice.h"
#include "app/storage/storethread.h"
#include "app/core/appviews.h"
#include "plancatalogue.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Route that the views are reset to after sign-in and sign-out.
const QString kHome = QStringLiteral("/home");

// The one poll of the process: a restart that drops the controller without closing it must
// not leave its poll running next to the new one.
QPointer<AuthController> g_pollOwner;

// The answer for the log, without its token.
QString loggableAnswer(const QJsonValue &body) {
    // Bodies that are not objects have no token member to strip and are logged whole.
    if (!body.isObject())
        return JsonFields::textForm(body);
    QJsonObject copy = body.toObject();
    copy.remove(QStringLiteral("token"));
    return JsonFields::textForm(copy);
}

std::optional<QDateTime> parseExpiry(const QString &text) {
    // Accepts ISO 8601 with or without milliseconds. Anything else gives nullopt, and callers then
    // fall back to the plan's paid/free rule.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// A profile answer is the account's when it is an object with the account's id and its user
// name or e-mail address as text.
bool carriesIdentityOf(const QJsonValue &body, const User &account) {
    if (!body.isObject())
        return false;
    const QJsonObject object = body.toObject();
    // A missing or unreadable id comes out as 0 and is refused. An account whose own id is 0
    // accepts any non-zero id; account 42 with answer id 43 is refused.
    const qint64 id = JsonFields::lenientInteger(object.value(QLatin1String("user_id")));
    if (id == 0 || (account.userId() != 0 && id != account.userId()))
        return false;
    const auto text = [&object](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() && !value.toString().trimmed().isEmpty();
    };
    // At least one of the name and e-mail must be a non-blank string.
    return text("user_name") || text("user_email");
}

const QString kProfileDropped = QStringLiteral("ℹ️ [AUTH] Profile answer for an ended session dropped");

// Thrown when the connection hooks were never set, so the caller logs it like any other disconnect
// error.
AppError missingVpnController() { return AppError(QStringLiteral("VpnController not found. You need to register it first.")); }
} // namespace

AuthController::AuthController(QObject *parent)
    : Registrable(parent), _storage(locate<StorageService>()) {
    _api = new ApiService(this);
}

AuthController::~AuthController() = default;

// The restore is spawned without waiting. When it sets the user, currentUserChanged starts the
// poll that _setupPeriodicRefresh has connected.
void AuthController::onInit() {
    spawn(checkAuthStatus(), QStringLiteral("[AUTH] Session restore"));
    _setupPeriodicRefresh();
}

void AuthController::onClose() {
    // _closed stops running coroutines at their next check. Raising the generation makes answers
    // already in flight count as belonging to an ended session.
    _closed = true;
    ++_generation;
    if (_pollTimer)
        _pollTimer->stop();
}

void AuthController::setConnectionHooks(ConnectionHooks hooks) { _connection = std::move(hooks); }

void AuthController::setServerListHooks(ServerListHooks hooks) { _serverList = std::move(hooks); }

// ---- observable values ----

QVariant AuthController::currentUserValue() const {
    return _currentUser ? QVariant::fromValue(*_currentUser) : QVariant();
}

void AuthController::setCurrentUser(std::optional<User> user) {
    // Equal values emit nothing, so setting the same account again does not restart anything tied
    // to currentUserChanged.
    if (user == _currentUser)
        return;
    _currentUser = std::move(user);
    emit currentUserChanged();
}

void AuthController::setIsLoading(bool loading) {
    if (loading == _isLoading)
        return;
    _isLoading = loading;
    emit isLoadingChanged();
}

void AuthController::setIsRefreshing(bool refreshing) {
    if (refreshing == _isRefreshing)
        return;
    _isRefreshing = refreshing;
    emit isRefreshingChanged();
}

void AuthController::switchTab(int tab) {
    if (tab == _selectedTab)
        return;
    _selectedTab = tab;
    emit selectedTabChanged();
}

void AuthController::togglePasswordVisibility() {
    // Each call flips the flag and always emits, unlike the setters above.
    _obscurePassword = !_obscurePassword;
    emit obscurePasswordChanged();
}

void AuthController::toggleConfirmPasswordVisibility() {
    _obscureConfirmPassword = !_obscureConfirmPassword;
    emit obscureConfirmPasswordChanged();
}

// ---- membership tests ----

QString AuthController::membershipStatus() const { return _currentUser ? _currentUser->membershipStatus() : QString(); }

QString AuthController::activeMembershipPlan() const {
    return _currentUser ? _currentUser->activeMembershipPlan() : QString();
}

QString AuthController::membershipExpiryDate() const {
    return _currentUser ? _currentUser->membershipExpiryDate() : QString();
}

bool AuthController::isMembershipExpired() const {
    const QString plan = activeMembershipPlan();
    const QString expiry = membershipExpiryDate();
    const bool paidPlan = PlanCatalogue::isPaidPlan(plan);
    // Without an expiry date, a paid plan counts as expired and a free plan does not. An
    // unreadable date is treated the same way below.
    if (expiry.isEmpty())
        return paidPlan;
    const auto parsed = parseExpiry(expiry);
    if (!parsed) {
        logLine(QStringLiteral("⚠️ Error parsing expiry date: %1 - not an ISO 8601 date").arg(expiry));
        return paidPlan;
    }
    // Gives a 60-second grace: with an expiry at 12:00:00 the membership still holds at 12:00:59
    // and has expired at 12:01:01.
    return Clock::current().now() > parsed->addSecs(60);
}

bool AuthController::hasMembership() const {
    if (!_currentUser)
        return false;
    const bool expired = isMembershipExpired();
    // Needs status "active" in any letter case, an unexpired date and a non-empty plan name.
    return membershipStatus().toLower() == QLatin1String("active") && !expired && !activeMembershipPlan().isEmpty();
}

bool AuthController::isPremiumMember() const {
    if (!_currentUser || !hasMembership())
        return false;
    // Rechecks status and expiry after hasMembership and also needs a plan the catalogue counts as
    // premium.
    return PlanCatalogue::isPremiumPlan(activeMembershipPlan()) &&
           membershipStatus().toLower() == QLatin1String("active") && !isMembershipExpired();
}

int AuthController::membershipDaysRemaining() const {
    const QString expiry = membershipExpiryDate();
    // An inactive, expired or undated membership has no days left.
    if (!hasMembership() || expiry.isEmpty() || isMembershipExpired())
        return 0;
    const auto parsed = parseExpiry(expiry);
    if (!parsed) {
        logLine(QStringLiteral("⚠️ Error calculating days remaining: %1 - not an ISO 8601 date").arg(expiry));
        return 0;
    }
    const QDateTime now = Clock::current().now();
    // Also catches the 60-second grace window, where the membership is not yet expired but its
    // moment has passed.
    if (now > *parsed)
        return 0;
    // A local-time expiry keeps its own date; any other time spec is read as a UTC date. With now
    // Monday 23:00 local and expiry Wednesday 10:00 UTC, the answer is 2.
    const QDate expiryDate = parsed->timeSpec() == Qt::LocalTime ? parsed->date() : parsed->toUTC().date();
    // Calendar days: the local midnights between them are not all 24 h apart when the
    // clocks change in between.
    return int(std::max<qint64>(now.toLocalTime().date().daysTo(expiryDate), 0));
}

// ---- session restore ----

QCoro::Task<> AuthController::checkAuthStatus() {
    // Each resume checks this pointer before touching members, because the controller can be
    // destroyed while a co_await is pending.
    QPointer self(this);
    std::optional<QString> failure;
    try {
        const std::optional<QString> token = co_await _storage->readSecure(QLatin1String(StorageKeys::authToken));
        // A closed controller must not restore a session after the secure read completes.
        if (!self || _closed)
            co_return;
        const std::optional<QString> stored = _storage->read<QString>(QLatin1String(StorageKeys::userData));
        // Both the token and the stored account are needed. If either is missing, the user stays
        // signed out without a logout.
        if (!token || !stored) {
            logLine(QStringLiteral("ℹ️ [AUTH] No stored session"));
            co_return;
        }
        // Registered before anything is logged, so the token is masked in every later log line.
        Logger::instance().addSecret(*token);
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &parseError);
        // A damaged stored account throws. The catch below then signs out, which clears it.
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            throw AppError(QStringLiteral("Stored account is not a JSON object"));
        // The stored account keeps no token: it comes back from the secure store.
        const User user = User::fromJson(document.object()).withToken(*token);
        // Raising the generation before setting the user makes answers still pending for any
        // earlier session count as stale.
        ++_generation;
        setCurrentUser(user);
        logLine(QStringLiteral("✅ User restored from storage: %1").arg(user.userName()));
        // Failures are handled inside refreshUserProfile (a 401 signs out), so the restore carries
        // on either way.
        co_await refreshUserProfile(false);
        if (!self || _closed)
            co_return;
        // Unlike refreshServerList, a missing refresh hook here is a failure and ends in a
        // sign-out.
        if (!_serverList.refresh)
            throw AppError(QStringLiteral("ServerController not found. You need to register it first."));
        co_await _serverList.refresh();
        if (!self || _closed)
            co_return;
        // Only after the server list has loaded are free users checked for a VPN connection left
        // from before.
        _checkAndDisconnectFreeUserVPN();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // Sign-out runs only on failure and only while the controller exists.
    if (!failure || !self)
        co_return;
    logLine(QStringLiteral("⚠️ Error checking auth status: %1").arg(*failure));
    co_await logout();
}

// ---- sign-in and registration ----

QCoro::Task<> AuthController::login(QString username, QString password) {
    QPointer self(this);
    // The password is masked before the first log line that could carry it.
    Logger::instance().addSecret(password);
    setIsLoading(true);
    logLine(QStringLiteral("🔄 Attempting login for username: %1").arg(username));
    std::optional<HttpRequestError> requestFailure;
    std::optional<QString> otherFailure;
    try {
        const HttpResponse answer = co_await _api->login(username, password);
        if (!self)
            co_return;
        logLine(QStringLiteral("📡 Login response status: %1").arg(answer.status));
        logLine(QStringLiteral("📡 Login response: %1").arg(loggableAnswer(answer.body)));
        // Non-200 answers become an AppError and the generic notice. Errors that the API raises as
        // HttpRequestError get the detailed notice instead.
        if (answer.status != 200)
            throw AppError(QStringLiteral("Unexpected status code: %1").arg(answer.status));
        QJsonObject account;
        // The account may come as a JSON object or as JSON text inside a string. Any other type is
        // refused, and its type is named in the error.
        if (answer.body.isObject()) {
            account = answer.body.toObject();
        } else if (answer.body.isString()) {
            const QJsonDocument document = QJsonDocument::fromJson(answer.body.toString().toUtf8());
            if (!document.isObject())
                throw AppError(QStringLiteral("Unexpected response format: String"));
            account = document.object();
        } else {
            throw AppError(QStringLiteral("Unexpected response format: %1").arg(JsonFields::typeName(answer.body)));
        }
        const User user = User::fromJson(account);
        Logger::instance().addSecret(user.token());
        logLine(QStringLiteral("👤 Logged in: %1 (%2), status %3, plan %4, expiry %5, last plan %6")
                    .arg(user.fullName(), user.userName(), user.membershipStatus(), user.activeMembershipPlan(),
                         user.membershipExpiryDate(), user.lastMembershipPlan()));
        // The token is saved before the account is set. If the secure write throws, nobody is
        // signed in.
        co_await _storage->writeSecure(QLatin1String(StorageKeys::authToken), user.token());
        if (!self)
            co_return;
        logLine(QStringLiteral("💾 Token stored successfully"));
        // storeUser strips the token. The generation rises so profile answers for a previous
        // session are dropped.
        storeUser(user);
        ++_generation;
        setCurrentUser(user);
        // The server list is refreshed for the new account before the views go to the home route.
        co_await refreshServerList();
        if (!self)
            co_return;
        AppViews::current().replaceRouteStack(kHome);
        showNotice(QStringLiteral("Success"), QStringLiteral("Welcome back, %1!").arg(user.fullName()),
                   NoticeColors::success, 3000);
    } catch (const HttpRequestError &error) {
        requestFailure = error;
    } catch (const std::exception &error) {
        otherFailure = errorText(error);
    }
    // isLoading is cleared on every path that reaches here with the controller alive, whether it
    // succeeded or failed.
    if (!self)
        co_return;
    if (requestFailure) {
        logLine(QStringLiteral("❌ Login request failed: %1").arg(requestFailure->text()));
        _handleAuthError(*requestFailure, QStringLiteral("Login Failed"));
    } else if (otherFailure) {
        logLine(QStringLiteral("❌ Unexpected error during login: %1").arg(*otherFailure));
        showNotice(QStringLiteral("Login Failed"), QStringLiteral("An unexpected error occurred. Please try again."),
                   NoticeColors::error, 3000);
    }
    setIsLoading(false);
}

QCoro::Task<> AuthController::registerAccount(QString username, QString email, QString password, bool termsAccepted,
                                              bool privacyAccepted) {
    QPointer self(this);
    Logger::instance().addSecret(password);
    setIsLoading(true);
    logLine(QStringLiteral("🔄 Attempting registration for username: %1, email: %2, terms: %3, privacy: %4")
                .arg(username, email, termsAccepted ? "true" : "false", privacyAccepted ? "true" : "false"));
    std::optional<HttpRequestError> requestFailure;
    std::optional<QString> otherFailure;
    try {
        const HttpResponse answer =
            co_await _api->registerAccount(username, email, password, termsAccepted, privacyAccepted);
        if (!self)
            co_return;
        logLine(QStringLiteral("📡 Registration response status: %1").arg(answer.status));
        logLine(QStringLiteral("📡 Registration response: %1").arg(loggableAnswer(answer.body)));
        if (answer.status != 200)
            throw AppError(QStringLiteral("Registration failed with status: %1").arg(answer.status));
        const QJsonObject body = answer.body.toObject();
        // The answer is accepted when code is exactly the integer 200 or success is literally
        // true; {"success": true} with no code passes.
        const bool accepted = JsonFields::exactInteger(body.value(QLatin1String("code"))) == 200 ||
                              body.value(QLatin1String("success")) == QJsonValue(true);
        if (!accepted) {
            QString message = QStringLiteral("Registration failed");
            // Takes the first present value among message and error, in that order, or else keeps
            // the default. It is thrown so that the notice below shows it.
            for (const char *key : {"message", "error"})
                if (!JsonFields::isAbsent(body.value(QLatin1String(key)))) {
                    message = JsonFields::textForm(body.value(QLatin1String(key)));
                    break;
                }
            throw AppError(message);
        }
        showNotice(QStringLiteral("Success"), QStringLiteral("Account created successfully! Please Verify your email."),
                   NoticeColors::success, 4000);
        AppViews::current().showEmailVerification(email);
        // After success the form goes back to tab 0.
        switchTab(0);
    } catch (const HttpRequestError &error) {
        requestFailure = error;
    } catch (const AppError &error) {
        otherFailure = error.message();
    } catch (const std::exception &error) {
        otherFailure = errorText(error);
    }
    if (!self)
        co_return;
    if (requestFailure) {
        logLine(QStringLiteral("❌ Registration request failed: %1").arg(requestFailure->text()));
        _handleAuthError(*requestFailure, QStringLiteral("Registration Failed"));
    } else if (otherFailure) {
        logLine(QStringLiteral("❌ Unexpected error during registration: %1").arg(*otherFailure));
        showNotice(QStringLiteral("Registration Failed"), *otherFailure, NoticeColors::error, 4000);
    }
    setIsLoading(false);
}

std::optional<QString> AuthController::_authErrorText(const std::exception &error, const QString &title) {
    const auto *request = dynamic_cast<const HttpRequestError *>(&error);
    // Used when the server answered with a body. The first present key among message,
    // error_description and error decides the text, and an answer in the wrong shape gets the
    // generic unreadable text. With title "Login Failed" and body {"error": "bad"}, the result is
    // "bad".
    if (request && request->answer() && !request->answer()->rawBody.isEmpty()) {
        // An answer without a readable message (an HTML error page of a proxy, a number
        // where the text belongs) still says the request failed.
        const QString unreadable = QStringLiteral("The server could not process the request. Please try again.");
        const QJsonValue body = request->answer()->body;
        if (!body.isObject())
            return unreadable;
        for (const char *key : {"message", "error_description", "error"}) {
            const QJsonValue value = body.toObject().value(QLatin1String(key));
            if (JsonFields::isAbsent(value))
                continue;
            if (!value.isString())
                return unreadable;
            return value.toString();
        }
        // No message key at all falls back to a default chosen by whether the title mentions
        // Login.
        return title.contains(QLatin1String("Login")) ? QStringLiteral("Invalid credentials")
                                                      : QStringLiteral("Unable to create account");
    }
    // Timeouts without a body get their own wording. Every other error shows the title as its
    // text.
    if (request && request->kind() == HttpRequestError::Kind::ConnectionTimeout)
        return QStringLiteral("Connection timeout. Please check your internet connection.");
    if (request && request->kind() == HttpRequestError::Kind::ReceiveTimeout)
        return QStringLiteral("Server response timeout. Please try again.");
    return title;
}

void AuthController::_handleAuthError(const std::exception &error, const QString &title) {
    const std::optional<QString> text = _authErrorText(error, title);
    if (!text) {
        logLine(QStringLiteral("⚠️ [AUTH] %1: the error answer carries no readable message").arg(title));
        return;
    }
    showNotice(title, *text, NoticeColors::error, 4000);
}

// ---- profile ----

QCoro::Task<bool> AuthController::refreshUserProfile(bool showLoading) {
    // Without an account there is nothing to refresh and no request is sent.
    if (!_currentUser)
        co_return false;
    QPointer self(this);
    bool refreshed = false;
    // Captured so that a sign-out or new sign-in during the request can be detected after each
    // co_await.
    const quint64 generation = _generation;
    if (showLoading)
        setIsRefreshing(true);
    logLine(QStringLiteral("🔄 Refreshing user profile..."));
    std::optional<HttpRequestError> requestFailure;
    std::optional<QString> otherFailure;
    try {
        const HttpResponse answer = co_await _api->getUserProfile();
        if (!self)
            co_return false;
        // Either a generation change or a cleared account counts as the session having ended.
        const auto sessionEnded = [&] { return generation != _generation || !_currentUser; };
        if (sessionEnded()) {
            logLine(kProfileDropped);
        } else if (answer.status == 200 && !carriesIdentityOf(answer.body, *_currentUser)) {
            // A damaged answer must not replace the account (nor the stored copy) with a blank one.
            logLine(QStringLiteral("⚠️ [AUTH] Profile answer without the account's identity refused"));
        } else if (answer.status == 200) {
            // Read off the UI thread, as the other large answers are: a large one takes long.
            std::function<User::Update()> read = [held = *_currentUser, body = answer.body.toObject()] {
                return held.updateFrom(body);
            };
            const User::Update update = co_await StoreThread::run<User::Update>(std::move(read));
            if (!self)
                co_return false;
            // Checked again because the session can end while the worker thread reads the answer.
            if (sessionEnded()) {
                logLine(kProfileDropped);
            } else {
                applyProfileUpdate(update);
                refreshed = true;
            }
        } else {
            // Other statuses change nothing and do not sign out. Only a thrown 401 does that.
            logLine(QStringLiteral("⚠️ [AUTH] Profile answer with status %1 not applied").arg(answer.status));
        }
    } catch (const HttpRequestError &error) {
        requestFailure = error;
    } catch (const std::exception &error) {
        otherFailure = errorText(error);
    }
    if (!self)
        co_return false;
    if (requestFailure) {
        logLine(QStringLiteral("🚨 Error refreshing user profile: %1").arg(requestFailure->text()));
        // A 401 signs out only if the same session is still signed in. A stale 401 from an earlier
        // session is only logged.
        if (requestFailure->hasStatus(401) && generation == _generation && _currentUser) {
            showNotice(QStringLiteral("Session Expired"), QStringLiteral("Please login again to continue"),
                       NoticeColors::warning, 3000);
            co_await logout();
            if (!self)
                co_return false;
        }
    } else if (otherFailure) {
        logLine(QStringLiteral("❌ Unexpected error refreshing profile: %1").arg(*otherFailure));
    }
    // Clears the refreshing flag only if this call set it.
    if (showLoading)
        setIsRefreshing(false);
    // True only when an update was actually applied.
    co_return refreshed;
}

// ---- sign-out ----

QCoro::Task<> AuthController::logout() {
    QPointer self(this);
    try {
        std::optional<QString> disconnectFailure;
        try {
            // Missing hooks or a failed disconnect are logged, and the sign-out still goes on.
            if (!_connection.isActive || !_connection.disconnect)
                throw missingVpnController();
            if (_connection.isActive()) {
                logLine(QStringLiteral("🔌 [AUTH] Disconnecting VPN before logout..."));
                co_await _connection.disconnect();
                if (!self)
                    co_return;
            }
        } catch (const std::exception &error) {
            disconnectFailure = errorText(error);
        }
        if (disconnectFailure)
            logLine(QStringLiteral("⚠️ [AUTH] Error disconnecting VPN during logout: %1").arg(*disconnectFailure));

        // A store failure must not keep the account signed in: the sign-out goes on.
        std::optional<QString> storeFailure;
        try {
            co_await _storage->deleteSecure(QLatin1String(StorageKeys::authToken));
        } catch (const std::exception &error) {
            storeFailure = errorText(error);
        }
        // Checked after the secure delete, since the controller can be destroyed during that
        // await.
        if (!self)
            co_return;
        if (storeFailure)
            logLine(QStringLiteral("⚠️ [AUTH] Error deleting the stored token: %1").arg(*storeFailure));
        // Removes the account record and raises the generation, so pending profile and membership
        // answers are dropped. The poll timer stops on its next tick because there is no user.
        _storage->remove(QLatin1String(StorageKeys::userData));
        ++_generation;
        setCurrentUser(std::nullopt);
        logLine(QStringLiteral("👋 User logged out successfully"));
        co_await refreshServerList();
        if (!self)
            co_return;
        // Only resets the route stack when the views are not already at home.
        if (AppViews::current().currentRoute() != kHome)
            AppViews::current().replaceRouteStack(kHome);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Error during logout: %1").arg(errorText(error)));
    }
}

QCoro::Task<> AuthController::refreshServerList() {
    // Needs both hooks and an available server list. Otherwise it logs and returns without
    // throwing, so callers go on.
    if (!_serverList.isAvailable || !_serverList.isAvailable() || !_serverList.refresh) {
        logLine(QStringLiteral("⚠️ [AUTH] Server list not available for refresh"));
        co_return;
    }
    co_await _serverList.refresh();
}

// ---- saving and synchronising ----

void AuthController::applyProfileUpdate(const User::Update &update) {
    // Lists the fields whose wrong-typed values were not taken, so those fields keep the old
    // values.
    if (!update.kept.isEmpty())
        logLine(QStringLiteral("⚠️ [AUTH] Profile fields of the wrong type keep their values: %1")
                    .arg(update.kept.join(QStringLiteral(", "))));
    QJsonObject account = update.fields;
    // The current token overrides whatever token the merged fields hold, so the rebuilt User stays
    // signed in.
    account.insert(QStringLiteral("token"), _currentUser->token());
    // Captured before the new user is set, so a status change can be noticed afterwards.
    const QString previousStatus = _currentUser->membershipStatus();
    const User user = User::fromJson(account);
    setCurrentUser(user);
    storeUser(user);
    logLine(QStringLiteral("✅ User profile refreshed"));
    logLine(QStringLiteral("📊 Status: %1, plan: %2, expiry: %3, last plan: %4, last expiry: %5, coins: %6")
                .arg(user.membershipStatus(), user.activeMembershipPlan(), user.membershipExpiryDate(),
                     user.lastMembershipPlan(), user.lastMembershipExpiryDate())
                .arg(user.rewardedCoins()));
    if (user.membershipStatus() != previousStatus)
        _showMembershipStatusUpdate(user.membershipStatus());
}

void AuthController::storeUser(const User &user) {
    // The stored account keeps no token: the token lives only in the secure store.
    const OrderedJson record = user.toJson();
    OrderedJson::Object members;
    // Copies every member except the token, keeping their order.
    for (const auto &member : record.members())
        if (member.first != QLatin1String("token"))
            members.push_back(member);
    _storage->write(QLatin1String(StorageKeys::userData), QString::fromUtf8(OrderedJson(std::move(members)).toJson(0)));
}

void AuthController::saveUserDataToStorage() {
    // Does nothing when signed out.
    if (!_currentUser)
        return;
    storeUser(*_currentUser);
    logLine(QStringLiteral("💾 [AUTH] User data saved to storage with updated coins: %1").arg(_currentUser->rewardedCoins()));
}

QCoro::Task<> AuthController::syncUserDataToServer() {
    if (!_currentUser)
        co_return;
    QPointer self(this);
    logLine(QStringLiteral("🔄 [AUTH] Syncing user data to server..."));
    const User &user = *_currentUser;
    const OrderedJson body = OrderedJson::object({
        {"userId", user.userId()},
        {"userName", user.userName()},
        {"userEmail", user.userEmail()},
        {"firstName", user.firstName()},
        {"lastName", user.lastName()},
        {"membershipStatus", user.membershipStatus()},
        {"activeMembershipPlan", user.activeMembershipPlan()},
        {"lastMembershipPlan", user.lastMembershipPlan()},
        {"membershipExpiryDate", user.membershipExpiryDate()},
        {"lastMembershipExpiryDate", user.lastMembershipExpiryDate()},
        {"rewardedCoins", user.rewardedCoins()},
    });
    // The coin count is captured before the await, because the account can change or be cleared
    // while the request runs.
    const qint64 coins = user.rewardedCoins();
    try {
        const HttpResponse answer = co_await _api->updateUserProfile(body);
        // Failures, including non-200 answers, are only logged and never reach the caller. A coin
        // deduction therefore stands even when the sync fails.
        if (answer.status != 200)
            throw AppError(QStringLiteral("Server responded with status %1").arg(answer.status));
        logLine(QStringLiteral("✅ [AUTH] User data synced to server successfully"));
        logLine(QStringLiteral("🪙 [AUTH] Coins synced: %1").arg(coins));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [AUTH] Failed to sync user data to server: %1").arg(errorText(error)));
    }
}

QCoro::Task<> AuthController::saveAndSyncUserData() {
    saveUserDataToStorage();
    co_await syncUserDataToServer();
}

QCoro::Task<std::optional<AuthController::CoinDeduction>> AuthController::deductCoins(qint64 amount) {
    // Only one deduction can be in flight at a time; a second call while one is pending gets
    // nullopt.
    if (_coinDeductionPending) {
        logLine(QStringLiteral("⏳ [COINS] A coin deduction is still being saved"));
        co_return std::nullopt;
    }
    // With 10 coins, a deduction of 15 gives nullopt. A deduction of 4 leaves 6, saves and syncs
    // them, and returns {4, current generation}.
    if (!_currentUser || _currentUser->rewardedCoins() < amount) {
        logLine(QStringLiteral("⚠️ [COINS] Not enough coins for a deduction of %1").arg(amount));
        co_return std::nullopt;
    }
    QPointer self(this);
    _coinDeductionPending = true;
    // The generation ties the deduction to this session, so refundCoins can tell whether the same
    // account is still signed in.
    const CoinDeduction deduction{amount, _generation};
    setCurrentUser(_currentUser->withRewardedCoins(_currentUser->rewardedCoins() - amount));
    co_await saveAndSyncUserData();
    // The pending flag is cleared only while the controller exists.
    if (self)
        _coinDeductionPending = false;
    co_return deduction;
}

QCoro::Task<> AuthController::refundCoins(CoinDeduction deduction) {
    // A refund after a sign-out or a new sign-in is dropped, so coins never go to a different
    // account.
    if (!_currentUser || deduction.generation != _generation) {
        logLine(QStringLiteral("ℹ️ [COINS] The account that paid is no longer signed in - nothing put back"));
        co_return;
    }
    setCurrentUser(_currentUser->withRewardedCoins(_currentUser->rewardedCoins() + deduction.amount));
    logLine(QStringLiteral("↩️ [COINS] %1 coins put back").arg(deduction.amount));
    co_await saveAndSyncUserData();
}

// ---- membership poll and notices ----

QCoro::Task<> AuthController::checkMembershipStatus() {
    if (!_currentUser)
        co_return;
    QPointer self(this);
    // Captured so that a result arriving after a sign-out or new sign-in does nothing.
    const quint64 generation = _generation;
    logLine(QStringLiteral("🔄 Checking membership status..."));
    bool expired = false;
    try {
        const HttpResponse answer = co_await _api->checkMembershipStatus();
        if (!self)
            co_return;
        if (answer.status == 200) {
            const QJsonObject body = answer.body.toObject();
            logLine(QStringLiteral("📊 Membership check results:"));
            logLine(QStringLiteral("   Status: %1").arg(JsonFields::textForm(body.value(QLatin1String("membership_status")))));
            logLine(QStringLiteral("   Valid: %1").arg(JsonFields::textForm(body.value(QLatin1String("is_valid")))));
            logLine(QStringLiteral("   Expired: %1").arg(JsonFields::textForm(body.value(QLatin1String("is_expired")))));
            logLine(QStringLiteral("   Days Remaining: %1").arg(JsonFields::textForm(body.value(QLatin1String("days_remaining")))));
            // Only a literal boolean true counts as expired. Errors and non-200 answers leave it
            // false.
            expired = body.value(QLatin1String("is_expired")) == QJsonValue(true);
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error checking membership status: %1").arg(errorText(error)));
    }
    // If the membership is expired and the session unchanged, the profile is refreshed first and
    // the notice is shown only if that same session is still signed in.
    if (!expired || generation != _generation)
        co_return;
    co_await refreshUserProfile(false);
    if (!self || generation != _generation || !_currentUser)
        co_return;
    showNotice(QStringLiteral("Membership Expired"),
               QStringLiteral("Your membership has expired. Consider renewing to continue enjoying premium features."),
               NoticeColors::warning, 3000);
}

void AuthController::_showMembershipStatusUpdate(const QString &newStatus) {
    QString text = QStringLiteral("Your membership status has been updated");
    // Statuses are compared exactly in lower case. Any other value gets the generic text.
    if (newStatus == QLatin1String("active"))
        text = QStringLiteral("Your membership is now active! 🎉");
    else if (newStatus == QLatin1String("expired"))
        text = QStringLiteral("Your membership has expired. Consider renewing.");
    else if (newStatus == QLatin1String("inactive"))
        text = QStringLiteral("Your membership is currently inactive.");
    showNotice(QStringLiteral("Membership Update"), text,
               newStatus == QLatin1String("active") ? NoticeColors::info : NoticeColors::error, 3000, true);
}

void AuthController::_setupPeriodicRefresh() {
    // Taking ownership of the process-wide poll makes any earlier controller's startPollIfNeeded
    // refuse and its pollTick stop its timer. UniqueConnection keeps a repeated setup from
    // connecting twice.
    g_pollOwner = this;
    connect(this, &AuthController::currentUserChanged, this, &AuthController::startPollIfNeeded, Qt::UniqueConnection);
    startPollIfNeeded();
}

void AuthController::startPollIfNeeded() {
    // Starts only when the controller is open, signed in and the poll owner, and its timer is not
    // already running.
    if (_closed || !_currentUser || g_pollOwner != this || (_pollTimer && _pollTimer->isActive()))
        return;
    if (!_pollTimer) {
        // The timer is created once, parented to the controller, and reused for later sign-ins.
        _pollTimer = new Timer(this);
        connect(_pollTimer, &Timer::timeout, this, &AuthController::pollTick);
    }
    _pollTimer->start(std::chrono::seconds(kMembershipPollSeconds));
}

void AuthController::pollTick() {
    // Stops itself when the controller is closed, superseded or signed out. The next
    // currentUserChanged that brings a user starts it again.
    if (_closed || g_pollOwner != this || !_currentUser) {
        _pollTimer->stop();
        return;
    }
    logLine(QStringLiteral("⏰ Periodic refresh: Checking membership status..."));
    // Each tick spawns a check and returns without waiting for it.
    spawn(checkMembershipStatus(), QStringLiteral("[AUTH] Membership poll"));
}

void AuthController::_checkAndDisconnectFreeUserVPN() {
    // Guests and premium members keep any connection. Free users are checked after a delay.
    if (!_currentUser || isPremiumMember()) {
        logLine(QStringLiteral("✅ [AUTH] Premium user or guest - allowing any existing VPN connection"));
        return;
    }
    logLine(QStringLiteral("🔍 [AUTH] Free user logged in - checking for leftover VPN connection..."));
    // The callback is scheduled with this as context and skips the check if the controller has
    // closed by then.
    Clock::current().schedule(milliseconds(kLeftoverCheckDelayMs), this, [this] {
        if (!_closed)
            endLeftoverConnection();
    });
}

void AuthController::endLeftoverConnection() {
    try {
        // Uses the isUp hook, not the isActive hook that logout uses, and needs both isUp and
        // disconnect.
        if (!_connection.isUp || !_connection.disconnect)
            throw missingVpnController();
        if (!_connection.isUp()) {
            logLine(QStringLiteral("✅ [AUTH] Free user has no leftover VPN connection"));
            return;
        }
        logLine(QStringLiteral("🚫 [AUTH] Free user has leftover VPN connection - disconnecting"));
        // The lambda has no captures. The QPointer and a copy of the disconnect function are its
        // parameters and live in the coroutine frame, so the disconnect does not depend on the
        // controller. The notice is shown only if the controller still exists.
        spawn([](QPointer<AuthController> self, std::function<QCoro::Task<>()> disconnect) -> QCoro::Task<> {
            co_await disconnect();
            if (self)
                self->showNotice(QStringLiteral("Session Reset"),
                                 QStringLiteral("Your previous VPN session was cleared. Watch an ad to start a new session."),
                                 NoticeColors::caution, 4000, false, false);
        }(this, _connection.disconnect), QStringLiteral("[AUTH] Leftover connection"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [AUTH] Error checking VPN status: %1").arg(errorText(error)));
    }
}

void AuthController::showNotice(const QString &title, const QString &text, const QColor &background, int durationMs,
                                bool top, bool sized) {
    Notice notice;
    notice.title = title;
    notice.text = text;
    notice.background = background;
    notice.durationMs = durationMs;
    // Top or bottom placement is chosen by the flag. When sized is set, frame() is applied before
    // the notice goes to the views.
    notice.place = top ? Notice::Place::Top : Notice::Place::Bottom;
    if (sized)
        notice.frame();
    AppViews::current().showNotice(notice);
}

// ---- entry points for the views ----

void AuthController::startLogin(const QString &username, const QString &password) {
    // loginFinished is passed to spawn with this as context, as the callback for the sign-in task.
    spawn(login(username, password), QStringLiteral("[AUTH] Sign-in"), this, [this] { emit loginFinished(); });
}

void AuthController::startRegistration(const QString &username, const QString &email, const QString &password,
                                       bool termsAccepted, bool privacyAccepted) {
    spawn(registerAccount(username, email, password, termsAccepted, privacyAccepted), QStringLiteral("[AUTH] Registration"),
          this, [this] { emit registrationFinished(); });
}

void AuthController::startLogout() {
    spawn(logout(), QStringLiteral("[AUTH] Sign-out"), this, [this] { emit logoutFinished(); });
}

void AuthController::startProfileRefresh(bool showLoading) {
    // The QPointer lets a controller destroyed before the task runs skip the refresh. The bool
    // result is dropped so the task fits spawn.
    auto refresh = [](QPointer<AuthController> self, bool showLoading) -> QCoro::Task<> {
        if (self)
            co_await self->refreshUserProfile(showLoading);
    };
    spawn(refresh(this, showLoading), QStringLiteral("[AUTH] Profile refresh"), this,
          [this] { emit profileRefreshFinished(); });
}
