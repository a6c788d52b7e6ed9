/*
 * Supplies the membership plans and starts website upgrades. At start the stored plan list is used
 * when younger than kCacheHours, then the backend is asked after the admin service signs in; a
 * fetch that fails or yields no valid plan falls back to the last good list in _cachedPlans, else
 * to the built-in fallbackPlans, which are never written to storage. A good answer is sorted,
 * shown, kept and stored with its time. An upgrade asks the backend for a redirect address, hides
 * its bridge token from the log, opens the address and reports by notices. After each wait a
 * coroutine checks its QPointer.
 */
#include "membershipcontroller.h"

#include "authcontroller.h"
#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/storedtime.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/backend/httprequesterror.h"
#include "app/storage/storageservice.h"
#include "app/core/appviews.h"
#include "plancatalogue.h"
#include "app/utils/safeurlopener.h"
#include "plantiers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>

namespace {
// Every titled notice of this controller goes through here; refreshFromScreen builds its untitled
// one itself.
void notify(const QString &title, const QString &text, const QColor &background, int durationMs) {
    Notice notice = Notice::make(title, text, background, durationMs);
    notice.frame();
    AppViews::current().showNotice(notice);
}

const QString kUnexpected = QStringLiteral("An unexpected error occurred. Please try again.");
} // namespace

// The ApiService is owned as a child; the auth controller and storage are looked up once here, the
// admin service at every fetch.
MembershipController::MembershipController(QObject *parent)
    : Registrable(parent), _api(new ApiService(this)), _auth(locate<AuthController>()),
      _storage(locate<StorageService>()) {}

void MembershipController::onInit() {
    spawn(_initializeMembershipController(), QStringLiteral("[MEMBERSHIP] Start"));
}

QVariantList MembershipController::plansValue() const {
    QVariantList list;
    for (const MembershipPlan &plan : _plans)
        list.append(QVariant::fromValue(plan));
    return list;
}

// A signed-out user keeps the default Account; a signed-in one counts as active only with a
// membership that has not expired, and PlanTiers chooses the plans from that.
QVariantList MembershipController::plansToShow() const {
    PlanTiers::Account account;
    if (_auth && _auth->currentUser()) {
        account.signedIn = true;
        account.active = _auth->hasMembership() && !_auth->isMembershipExpired();
        account.activePlan = _auth->activeMembershipPlan();
    }
    QVariantList list;
    for (const MembershipPlan &plan : PlanTiers::filteredPlans(_plans, account))
        list.append(QVariant::fromValue(plan));
    return list;
}

// False while no auth controller exists.
bool MembershipController::isCurrentPlan(const QString &planId) const {
    return _auth && PlanTiers::isCurrentPlan(planId, _auth->activeMembershipPlan(), _auth->membershipStatus(),
                                             _auth->isMembershipExpired());
}

// A lookup that raises is logged and becomes null, which makes the fetch use the built-in plans.
AdminService *MembershipController::_adminService() const {
    try {
        return locate<AdminService>();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [MEMBERSHIP] Admin service not found: %1").arg(errorText(error)));
        return nullptr;
    }
}

// ---- start and cache ----

QCoro::Task<> MembershipController::_initializeMembershipController() {
    // The stored plans are shown before the fetch, which replaces them or, on failure, shows them
    // again from _cachedPlans.
    QPointer self(this);
    logLine(QStringLiteral("🚀 [MEMBERSHIP] Initializing membership controller..."));
    std::optional<QString> failure;
    try {
        _loadCachedPlans();
        co_await fetchMembershipPlans();
        if (!self)
            co_return;
        logLine(QStringLiteral("✅ [MEMBERSHIP] Membership controller initialized successfully"));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self || !failure)
        co_return;
    logLine(QStringLiteral("❌ [MEMBERSHIP] Error initializing membership controller: %1").arg(*failure));
    // Only an empty list is replaced here; plans already shown stay.
    if (_plans.isEmpty())
        _initializeFallbackPlans();
}

void MembershipController::_loadCachedPlans() {
    try {
        const auto data = _storage->read<QString>(QLatin1String(StorageKeys::plansData));
        const auto lastFetch = _storage->read<QString>(QLatin1String(StorageKeys::plansLastFetch));
        std::optional<QDateTime> written;
        // The time is parsed only when both keys exist; an unreadable one raises, is logged below
        // and leaves the plans unloaded.
        if (data && lastFetch) {
            written = StoredTime::parse(*lastFetch);
            if (!written)
                throw AppError(QStringLiteral("Cached plan time is not readable: %1").arg(*lastFetch));
        }
        // Age is counted in whole hours, rounded down: 5 h 59 min is 21,540 s, which gives 5.
        if (written && written->secsTo(Clock::current().now()) / 3600 < kCacheHours) {
            logLine(QStringLiteral("📦 [MEMBERSHIP] Loading cached plans..."));
            const QJsonDocument document = QJsonDocument::fromJson(data->toUtf8());
            if (!document.isArray())
                throw AppError(QStringLiteral("Cached plans are not a list"));
            QList<MembershipPlan> plans;
            for (const QJsonValue &element : document.array()) {
                if (!element.isObject())
                    throw AppError(QStringLiteral("Cached plan is not an object"));
                // Invalid plans are left out, while a document that is not an array or an element
                // that is not an object discards the whole stored list.
                const MembershipPlan plan = MembershipPlan::fromJson(element.toObject());
                if (plan.isValid())
                    plans.append(plan);
            }
            if (!plans.isEmpty()) {
                // Kept in _cachedPlans too, so a failed fetch later shows these again.
                setCachedPlans(plans);
                setPlans(plans);
                logLine(QStringLiteral("✅ [MEMBERSHIP] Loaded %1 cached plans").arg(plans.size()));
                return;
            }
        }
        logLine(QStringLiteral("📦 [MEMBERSHIP] No valid cached plans found"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Error loading cached plans: %1").arg(errorText(error)));
    }
}

void MembershipController::_cachePlans(const QList<MembershipPlan> &plans) {
    // Errors are logged, not raised, so a failed write never undoes the plans already shown.
    try {
        OrderedJson list = OrderedJson::array();
        for (const MembershipPlan &plan : plans)
            list.append(plan.toJson());
        _storage->write(QLatin1String(StorageKeys::plansData), QString::fromUtf8(list.toJson(0)));
        _storage->write(QLatin1String(StorageKeys::plansLastFetch), StoredTime::format(Clock::current().now()));
        logLine(QStringLiteral("💾 [MEMBERSHIP] Cached %1 plans").arg(plans.size()));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Error caching plans: %1").arg(errorText(error)));
    }
}

// ---- fetch ----

QCoro::Task<> MembershipController::refreshMembershipPlans() {
    logLine(QStringLiteral("🔄 [MEMBERSHIP] Manual refresh of membership plans..."));
    co_await fetchMembershipPlans();
}

QCoro::Task<> MembershipController::refreshFromScreen() {
    QPointer self(this);
    QColor background = NoticeColors::info;
    // The notice uses the info colour at 90% opacity for one second.
    background.setAlphaF(0.9f);
    AppViews::current().showNotice(Notice::make(QString(), QStringLiteral("Refreshing membership plans..."), background, 1000));
    co_await refreshMembershipPlans();
    // The profile is refreshed only for a signed-in user, and only after the plans.
    if (!self || !_auth || !_auth->currentUser())
        co_return;
    co_await _auth->refreshUserProfile(true);
}

void MembershipController::startScreenRefresh() {
    spawn(refreshFromScreen(), QStringLiteral("[MEMBERSHIP] Screen refresh"));
}

void MembershipController::refresh() { spawn(refreshMembershipPlans(), QStringLiteral("[MEMBERSHIP] Refresh")); }

QCoro::Task<> MembershipController::fetchMembershipPlans() {
    QPointer self(this);
    setIsLoading(true);
    // The error state is cleared at the start of each fetch, so an earlier failure shows no longer
    // while this one runs.
    setHasError(false);
    setErrorMessage(QString());
    logLine(QStringLiteral("🔄 [MEMBERSHIP] Fetching membership plans from backend..."));
    AdminService *admin = _adminService();
    if (!admin) {
        logLine(QStringLiteral("⚠️ [MEMBERSHIP] Admin service not available, using fallback plans"));
        _initializeFallbackPlans();
        setIsLoading(false);
        co_return;
    }
    std::optional<QString> failure;
    try {
        // Both an admin sign-in and a stored admin token are required before the plans are
        // requested; either missing raises.
        const bool signedIn = co_await admin->ensureAdminLoggedIn();
        if (!self)
            co_return;
        if (!signedIn) {
            logLine(QStringLiteral("❌ [MEMBERSHIP] Failed to authenticate admin for fetching plans"));
            throw AppError(QStringLiteral("Failed to authenticate admin for fetching membership plans"));
        }
        const std::optional<QString> token = co_await _storage->readAdminToken();
        if (!self)
            co_return;
        if (!token)
            throw AppError(QStringLiteral("No admin token available"));
        const HttpResponse answer = co_await _api->getMembershipPlans();
        if (!self)
            co_return;
        if (answer.status != 200)
            throw AppError(QStringLiteral("Server responded with status %1").arg(answer.status));
        _processMembershipPlansResponse(answer.body);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    // On failure hasError and errorMessage carry the text, and the list becomes _cachedPlans or,
    // when that is empty, the built-in plans.
    if (failure) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Error fetching membership plans: %1").arg(*failure));
        setHasError(true);
        setErrorMessage(*failure);
        if (!_cachedPlans.isEmpty()) {
            logLine(QStringLiteral("⚠️ [MEMBERSHIP] Using cached plans due to fetch error"));
            setPlans(_cachedPlans);
        } else {
            logLine(QStringLiteral("⚠️ [MEMBERSHIP] No cached plans available, using fallback"));
            _initializeFallbackPlans();
        }
    }
    // Not reached when the controller was destroyed during a wait.
    setIsLoading(false);
}

void MembershipController::_processMembershipPlansResponse(const QJsonValue &body) {
    try {
        QJsonArray elements;
        // Accepted shapes: an array, an object holding a "data" or else a "products" array, or any
        // other object read as one plan; anything else raises.
        if (body.isArray()) {
            elements = body.toArray();
        } else if (body.isObject()) {
            const QJsonObject object = body.toObject();
            if (object.value(QLatin1String("data")).isArray())
                elements = object.value(QLatin1String("data")).toArray();
            else if (object.value(QLatin1String("products")).isArray())
                elements = object.value(QLatin1String("products")).toArray();
            else
                elements.append(object);
        } else {
            throw AppError(QStringLiteral("Unexpected response format"));
        }
        QList<MembershipPlan> plans;
        qsizetype read = 0;
        for (const QJsonValue &element : elements) {
            // The cap counts valid plans kept, but read counts every element looked at, valid or
            // not, so the log reports only the elements never looked at.
            if (plans.size() == kMaxPlans)
                break;
            ++read;
            if (const std::optional<MembershipPlan> plan = _parseSinglePlan(element); plan && plan->isValid())
                plans.append(*plan);
        }
        if (read < elements.size())
            logLine(QStringLiteral("⚠️ [MEMBERSHIP] %1 plans beyond the first %2 dropped").arg(elements.size() - read).arg(kMaxPlans));
        if (plans.isEmpty() && !_cachedPlans.isEmpty()) {
            // Made-up prices must not replace real ones the cache still holds.
            logLine(QStringLiteral("⚠️ [MEMBERSHIP] No valid plans found in response, using cached plans"));
            setPlans(_cachedPlans);
            return;
        }
        if (plans.isEmpty()) {
            logLine(QStringLiteral("⚠️ [MEMBERSHIP] No valid plans found in response, using fallback"));
            _initializeFallbackPlans();
            return;
        }
        // Stable, so plans of equal sortOrder keep the order of the answer.
        std::stable_sort(plans.begin(), plans.end(),
                         [](const MembershipPlan &a, const MembershipPlan &b) { return a.sortOrder() < b.sortOrder(); });
        // Shown, kept for failed fetches and written to storage, in that order.
        setPlans(plans);
        setCachedPlans(plans);
        _cachePlans(plans);
        QStringList names;
        for (const MembershipPlan &plan : plans)
            names.append(QStringLiteral("%1 (%2)").arg(plan.name(), plan.price()));
        logLine(QStringLiteral("✅ [MEMBERSHIP] Successfully processed %1 membership plans").arg(plans.size()));
        logLine(QStringLiteral("📋 [MEMBERSHIP] Plans: %1").arg(names.join(QStringLiteral(", "))));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Error processing membership plans response: %1").arg(errorText(error)));
        // Rethrown so fetchMembershipPlans records the failure and falls back.
        throw;
    }
}

// A non-object element or a plan whose parsing raises is logged and skipped, never failing the
// whole answer.
std::optional<MembershipPlan> MembershipController::_parseSinglePlan(const QJsonValue &element) {
    if (!element.isObject()) {
        logLine(QStringLiteral("⚠️ [MEMBERSHIP] Invalid plan data type: %1").arg(JsonFields::typeName(element)));
        return std::nullopt;
    }
    try {
        return MembershipPlan::fromApiResponse(element.toObject());
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Error parsing plan: %1").arg(errorText(error)));
        return std::nullopt;
    }
}

QList<MembershipPlan> MembershipController::fallbackPlans() {
    // Named and ordered as the catalogue names and orders the plans.
    struct Row {
        const char *id, *duration, *price;
        bool popular;
        const char *path;
        const char *devices;
    };
    static const Row rows[] = {
        {"1_week", "1 Week", "$4.50", false, "/product/halvovpn-premium-plan-one-week/", "One device support"},
        {"1_month", "1 Month", "$7.56", true, "/product/halvovpn-premium-plan-one-month/", "2-device support"},
        {"3_months", "3 Months", "$20.40", false, "/product/halvovpn-premium-plan-three-months/", "3-device support"},
        {"6_months", "6 Months", "$31.76", false, "/product/halvovpn-premium-plan-six-months/", "3-device support"},
        {"1_year", "1 Year", "$41.40", false, "/product/halvovpn-premium-plan-one-year/", "4-device support"},
    };
    QList<MembershipPlan> plans;
    for (const Row &row : rows) {
        // Each id in rows is expected in PlanCatalogue: the result of find is dereferenced
        // directly.
        const PlanCatalogue::Plan &plan = *PlanCatalogue::find(QLatin1String(row.id));
        MembershipPlan::Fields fields;
        fields.id = plan.id;
        fields.name = plan.plansName;
        fields.duration = QLatin1String(row.duration);
        fields.price = QLatin1String(row.price);
        fields.features = {QStringLiteral("Unlimited VPN access"), QStringLiteral("All server locations"),
                           QStringLiteral("No ads"), QStringLiteral("Priority support"), QLatin1String(row.devices)};
        fields.isPopular = row.popular;
        fields.websiteUrl = QLatin1String(row.path);
        // The order comes from the catalogue's tier, the same field that orders fetched plans when
        // sorted.
        fields.sortOrder = plan.tier;
        plans.append(MembershipPlan(fields));
    }
    return plans;
}

void MembershipController::_initializeFallbackPlans() {
    logLine(QStringLiteral("🔄 [MEMBERSHIP] Initializing fallback membership plans..."));
    // Only the shown list changes; _cachedPlans and storage keep what they had.
    setPlans(fallbackPlans());
    logLine(QStringLiteral("✅ [MEMBERSHIP] Fallback plans initialized: %1 plans").arg(_plans.size()));
}

// ---- upgrade ----

QString MembershipController::maskedAddress(const QString &address) {
    // Replaces each bridge_token value up to the next "&": "…?a=1&bridge_token=abc&b=2" becomes
    // "…?a=1&bridge_token=***&b=2".
    static const QRegularExpression token(QStringLiteral("bridge_token=[^&]*"));
    return QString(address).replace(token, QStringLiteral("bridge_token=***"));
}

// planId is taken by value so it stays valid after the coroutine suspends, whatever happens to the
// caller's string.
QCoro::Task<> MembershipController::upgradeToSpecificPlan(QString planId) {
    logLine(QStringLiteral("🎯 [MEMBERSHIP] Upgrading to specific plan: %1").arg(planId));
    co_await handleUpgradeToWebsite(planId);
}

void MembershipController::upgrade(const QString &planId) {
    spawn(upgradeToSpecificPlan(planId), QStringLiteral("[MEMBERSHIP] Upgrade"));
}

QCoro::Task<> MembershipController::handleUpgradeToWebsite(QString planId) {
    QPointer self(this);
    // Without a signed-in user only the warning shows; no upgrade state changes.
    if (!_auth || !_auth->currentUser()) {
        notify(QStringLiteral("Authentication Required"), QStringLiteral("Please login first to upgrade your membership"),
               NoticeColors::warning, 3000);
        co_return;
    }
    setIsUpgrading(true);
    setUpgradeStatus(QStringLiteral("Preparing secure authentication..."));
    logLine(QStringLiteral("🌉 [MEMBERSHIP] Starting website upgrade process..."));
    std::optional<HttpRequestError> requestFailure;
    std::optional<QString> otherFailure;
    try {
        const HttpResponse answer = co_await _api->generateBridgeToken(planId);
        if (!self)
            co_return;
        if (answer.status != 200)
            throw AppError(QStringLiteral("Server responded with status %1").arg(answer.status));
        const QJsonObject body = answer.body.toObject();
        // An answer without "success" exactly true fails with the backend's message when it gives
        // one, else with a default text.
        if (body.value(QLatin1String("success")) != QJsonValue(true)) {
            const QJsonValue message = body.value(QLatin1String("message"));
            throw AppError(JsonFields::isAbsent(message) ? QStringLiteral("Failed to generate authentication token")
                                                         : JsonFields::textForm(message));
        }
        const QString address = JsonFields::textAt(body, "redirect_url");
        // The token opens a signed-in session on the website: it never reaches a log line.
        const QString token = QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("bridge_token"));
        // Registered with the logger before any log line carries the address; a bare bridge_token
        // field, when present, is registered as well.
        if (!token.isEmpty())
            Logger::instance().addSecret(token);
        if (const QJsonValue bare = body.value(QLatin1String("bridge_token")); bare.isString() && !bare.toString().isEmpty())
            Logger::instance().addSecret(bare.toString());
        logLine(QStringLiteral("✅ [MEMBERSHIP] Bridge token generated"));
        logLine(QStringLiteral("🔗 [MEMBERSHIP] Redirect URL: %1").arg(maskedAddress(address)));
        // isRedirecting and the status text are set before the address opens; all three upgrade
        // values are reset at the end, success or not.
        setIsRedirecting(true);
        setUpgradeStatus(QStringLiteral("Redirecting to secure checkout..."));
        _launchWebsite(address);
        notify(QStringLiteral("Redirecting to Website"),
               QStringLiteral("You will be automatically logged in to complete your purchase"), NoticeColors::success,
               2000);
    } catch (const HttpRequestError &error) {
        // Request errors are kept whole for _handleUpgradeError's specific texts; any other error
        // has each bridge_token value masked before it is logged, and the user sees the generic
        // text.
        requestFailure = error;
    } catch (const std::exception &error) {
        otherFailure = maskedAddress(errorText(error));
    }
    if (!self)
        co_return;
    if (requestFailure) {
        _handleUpgradeError(*requestFailure);
    } else if (otherFailure) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Unexpected error: %1").arg(*otherFailure));
        notify(QStringLiteral("Upgrade Failed"), kUnexpected, NoticeColors::error, 3000);
    }
    setIsUpgrading(false);
    setIsRedirecting(false);
    setUpgradeStatus(QString());
}

void MembershipController::_launchWebsite(const QString &address) {
    try {
        const SafeUrlOpener::Outcome outcome =
            SafeUrlOpener::openHttpsUrl(address, {QStringLiteral("✅ [MEMBERSHIP] Checkout opened: "),
                                                  QStringLiteral("❌ [MEMBERSHIP] Cannot launch checkout: "),
                                                  QStringLiteral("❌ [MEMBERSHIP] Checkout address refused: ")});
        // Anything but Opened counts as failure; the catch below wraps it as "Failed to open
        // website: Could not launch website", which handleUpgradeToWebsite reports as an
        // unexpected error.
        if (outcome != SafeUrlOpener::Outcome::Opened)
            throw AppError(QStringLiteral("Could not launch website"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Error launching website: %1").arg(errorText(error)));
        throw AppError(QStringLiteral("Failed to open website: %1").arg(errorText(error)));
    }
}

void MembershipController::_handleUpgradeError(const std::exception &error) {
    QString text = QStringLiteral("Failed to process upgrade request");
    const auto *request = dynamic_cast<const HttpRequestError *>(&error);
    // When an answer with a non-empty body exists, only its string "message" can change the text;
    // otherwise the two timeout kinds get their own texts, and every other failure keeps the
    // default.
    if (request && request->answer() && !request->answer()->rawBody.isEmpty()) {
        const QJsonValue message = request->answer()->body.toObject().value(QLatin1String("message"));
        if (message.isString())
            text = message.toString();
    } else if (request && request->kind() == HttpRequestError::Kind::ConnectionTimeout) {
        text = QStringLiteral("Connection timeout. Please check your internet connection.");
    } else if (request && request->kind() == HttpRequestError::Kind::ReceiveTimeout) {
        text = QStringLiteral("Server response timeout. Please try again.");
    }
    logLine(QStringLiteral("❌ [MEMBERSHIP] Upgrade request failed: %1").arg(errorText(error)));
    notify(QStringLiteral("Upgrade Failed"), text, NoticeColors::error, 4000);
}

// ---- observable values ----

void MembershipController::setIsUpgrading(bool value) {
    // Each setter below emits only on a real change.
    if (_isUpgrading == value)
        return;
    _isUpgrading = value;
    emit isUpgradingChanged();
}

void MembershipController::setIsRedirecting(bool value) {
    if (_isRedirecting == value)
        return;
    _isRedirecting = value;
    emit isRedirectingChanged();
}

void MembershipController::setIsLoading(bool value) {
    if (_isLoading == value)
        return;
    _isLoading = value;
    emit isLoadingChanged();
}

void MembershipController::setHasError(bool value) {
    if (_hasError == value)
        return;
    _hasError = value;
    emit hasErrorChanged();
}

void MembershipController::setUpgradeStatus(const QString &value) {
    if (_upgradeStatus == value)
        return;
    _upgradeStatus = value;
    emit upgradeStatusChanged();
}

void MembershipController::setErrorMessage(const QString &value) {
    if (_errorMessage == value)
        return;
    _errorMessage = value;
    emit errorMessageChanged();
}

// Always emits, even for an equal list.
void MembershipController::setPlans(QList<MembershipPlan> plans) {
    _plans = std::move(plans);
    emit plansChanged();
}

// No signal: this list is no property, only what failed fetches fall back to.
void MembershipController::setCachedPlans(QList<MembershipPlan> plans) { _cachedPlans = std::move(plans); }
