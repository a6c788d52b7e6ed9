/*
 * Keeps the client's server lists and the chosen server. At start it shows a cached list, then
 * fetches a fresh one from the backend for signed-in users or through the admin service (public
 * servers only) for visitors, and picks a default server. Fetch attempts are retried and tagged
 * with rising tickets, so an answer from an older attempt never replaces a newer list; records are
 * parsed and the cache text is built on the store thread. Every list goes through setServers,
 * which cuts out the quick list that selection indexes point into. selectAt bumps a generation
 * counter so that the location-based auto-selection can detect a choice made while it waited, and
 * onClose sets _closed, which the scheduled callbacks and coroutines check.
 */
#include "servercontroller.h"


#include "app/account/authcontroller.h"
#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/jsonsummary.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/storedtime.h"
#include "app/core/tasks.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "nominatimgeocoder.h"
#include "app/storage/storageservice.h"
#include "app/storage/storethread.h"
#include "app/core/appconstants.h"
#include "app/core/appviews.h"
#include "app/connection/tunnel/vmesslink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <numeric>
#include <cmath>
#include <coroutine>

namespace {
// The list of server records of an answer: a plain list or an object holding it under "data".
std::optional<QJsonArray> serverRecords(const QJsonValue &body) {
    // Examples: [..] and {"data": [..]} give the list; {"data": {}}, a bare object or text give
    // none, which the callers turn into an "Unexpected response format" error.
    if (body.isArray())
        return body.toArray();
    if (body.isObject() && body.toObject().value(QLatin1String("data")).isArray())
        return body.toObject().value(QLatin1String("data")).toArray();
    return std::nullopt;
}

// With no AuthController registered, the user counts as a visitor, so private servers are hidden.
bool isVisitor() {
    AuthController *auth = ServiceLocator::instance().tryFind<AuthController>();
    return !auth || !auth->isLoggedIn();
}

// Ordered by id, equal ids as they came. The places are sorted, not the servers: a server
// is large to move, and a thousand of them are sorted on the UI thread.
QList<QuickServer> sortedById(QList<QuickServer> servers) {
    // Ids compare as text, so "10" sorts before "9". Equal ids keep their arrival order because
    // the sort is stable.
    std::vector<qsizetype> order(size_t(servers.size()));
    std::iota(order.begin(), order.end(), 0);
    const QList<QuickServer> &unsorted = servers;
    std::stable_sort(order.begin(), order.end(),
                     [&unsorted](qsizetype a, qsizetype b) { return unsorted[a].id() < unsorted[b].id(); });
    QList<QuickServer> sorted;
    sorted.reserve(servers.size());
    for (const qsizetype place : order)
        sorted.append(std::move(servers[place]));
    return sorted;
}

QList<QuickServer> withoutPrivate(QList<QuickServer> servers) {
    servers.removeIf([](const QuickServer &server) { return server.isPrivate(); });
    return servers;
}


// The first of a search and a time limit: whoever ends first resumes the waiting coroutine.
struct SearchRace {
    // Set only when the waiting coroutine actually suspended. wake clears it through exchange, so
    // the coroutine is resumed at most once even if both the search and the timer try.
    std::coroutine_handle<> waiter;
    // Set when the search ends, whether it returned a result, threw, or found its owner already
    // gone.
    bool finished = false;
    bool timedOut = false;
    // Stays empty when no server could be ranked or the owner was destroyed before the search
    // began.
    std::optional<ServerController::RankedServer> result;
    std::optional<QString> error;

    void wake() {
        if (auto handle = std::exchange(waiter, nullptr))
            handle.resume();
    }
};

// An error is stored as text rather than rethrown, because the waiter reads the outcome from the
// shared race after it resumes.
QCoro::Task<> runSearch(QPointer<ServerController> owner, std::shared_ptr<SearchRace> race, GeoPoint from) {
    try {
        if (owner)
            race->result = co_await owner->_findNearestServerByDistance(from.latitude, from.longitude);
    } catch (const std::exception &error) {
        race->error = errorText(error);
    }
    race->finished = true;
    // After a timeout the waiter has already been resumed, so the late result is only stored and
    // never read.
    if (!race->timedOut)
        race->wake();
}

// Starts the search and its time limit. A plain function on purpose: GCC 12 mishandles
// by-value coroutine arguments built inside another coroutine.
void launchSearch(ServerController *owner, const std::shared_ptr<SearchRace> &race, GeoPoint from) {
    spawn(runSearch(owner, race, from), QStringLiteral("[SERVERS] Nearest-server search"));
    // If the search has already finished, the timer does nothing; otherwise it marks the timeout
    // and resumes the waiter with no result.
    Clock::current().schedule(milliseconds(ServerController::kNearestSearchLimitMs), owner, [race] {
        if (race->finished)
            return;
        race->timedOut = true;
        race->wake();
    });
}

struct SearchRaceAwaiter {
    std::shared_ptr<SearchRace> race;
    // No suspension when the race is already decided, e.g. when the search finished without
    // reaching an await because the quick list was empty.
    bool await_ready() const noexcept { return race->finished || race->timedOut; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    void await_resume() const noexcept {}
};
} // namespace

// A null api or storage is looked up in the service locator, and a null geocoder becomes a
// NominatimGeocoder, so tests can pass their own.
ServerController::ServerController(ApiService *api, StorageService *storage, std::shared_ptr<CountryGeocoder> geocoder,
                                   QObject *parent)
    : Registrable(parent), _api(api ? api : locate<ApiService>()), _storage(storage ? storage : locate<StorageService>()),
      _geocoder(geocoder ? std::move(geocoder) : std::make_shared<NominatimGeocoder>()) {}

ServerController::~ServerController() = default;

void ServerController::onInit() { _initializeServerController(); }

// Only flags and stops the timer; fetches already in flight still complete, and their follow-up
// steps check _closed.
void ServerController::onClose() {
    _closed = true;
    if (_periodicFetchTimer)
        _periodicFetchTimer->stop();
}

void ServerController::setHooks(Hooks hooks) { _hooks = std::move(hooks); }

// ---- start ----

void ServerController::_initializeServerController() {
    // The order matters: the cached list must be in place before the quick default can index into
    // it, and the refresh and the timer then replace that list later.
    try {
        _loadCachedServers();
        _setQuickTemporaryDefault();
        _startBackgroundServerRefresh();
        _startPeriodicServerFetch();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [SERVERS] Error initializing server controller: %1").arg(errorText(error)));
        setHasError(true);
        setErrorMessage(QStringLiteral("Failed to initialize server system"));
    }
}

// The cached list is used only when both keys are present, the stored time parses, and the cache
// is younger than kCacheHours. Any other case ends with empty lists.
void ServerController::_loadCachedServers() {
    try {
        const auto data = _storage->read<QString>(QLatin1String(StorageKeys::serversData));
        const auto lastFetch = _storage->read<QString>(QLatin1String(StorageKeys::serversLastFetch));
        if (data && lastFetch) {
            const std::optional<QDateTime> written = StoredTime::parse(*lastFetch);
            if (!written)
                throw AppError(QStringLiteral("Cached server time is not readable"));
            // Whole hours, truncated: a cache written 90 minutes ago is 5400 s old, which gives 1
            // h.
            const qint64 hours = written->secsTo(Clock::current().now()) / 3600;
            if (hours < kCacheHours) {
                const QJsonDocument document = QJsonDocument::fromJson(data->toUtf8());
                if (!document.isArray())
                    throw AppError(QStringLiteral("Cached servers are not a list"));
                QList<QuickServer> servers;
                for (const QJsonValue &entry : document.array()) {
                    // A malformed cached record throws; the catch below then drops the whole
                    // cached list, not just that record.
                    const QuickServer server = QuickServer::fromCachedJson(entry.toObject());
                    if (server.hasValidProtocolConfig() && server.isCompatibleWithCurrentPlatform())
                        servers.append(server);
                }
                // Private servers from a signed-in session are hidden if the user has since signed
                // out.
                if (isVisitor())
                    servers = withoutPrivate(std::move(servers));
                if (!servers.isEmpty()) {
                    logLine(QStringLiteral("✅ [SERVERS] Loaded %1 cached servers (%2 h old)")
                                .arg(servers.size())
                                .arg(hours));
                    setServers(std::move(servers));
                    return;
                }
            } else {
                logLine(QStringLiteral("⏰ [SERVERS] Cached servers are %1 h old - not used").arg(hours));
            }
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [SERVERS] Error loading cached servers: %1").arg(errorText(error)));
    }
    // Reached when there is no cache, the cache is too old, it is unreadable, or no cached server
    // survived the filters.
    setServers({});
    logLine(QStringLiteral("📭 [SERVERS] No valid cached servers found"));
}

// Gives the quick-list index of the last selected server id, or 0 when there is none, it is no
// longer in the quick list, or storage cannot be read. The callers make sure the quick list is not
// empty first.
int ServerController::defaultIndex() const {
    try {
        if (const auto lastId = _storage->read<QString>(QLatin1String(StorageKeys::lastSelectedServerId)))
            for (int i = 0; i < _quickServers.size(); ++i)
                if (_quickServers[i].id() == *lastId)
                    return i;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [SERVERS] Error reading last selected server: %1").arg(errorText(error)));
    }
    return 0;
}

void ServerController::_setQuickTemporaryDefault() {
    if (_quickServers.isEmpty()) {
        logLine(QStringLiteral("📭 [SERVERS] No cached servers available for quick default"));
        return;
    }
    const int index = defaultIndex();
    selectAt(_quickServers[index], index);
    logLine(QStringLiteral("⚡ [SERVERS] Quick default from cache: %1").arg(_quickServers[index].country()));
    // After 1 s the views stop treating the selection as the initial one; a selection made from a
    // fresh list waits 2 s instead.
    setInitialSelectionDoneAfter(1000);
}

void ServerController::_startBackgroundServerRefresh() {
    // Deferred through the clock so the fetch starts after initialisation returns, not inside it.
    Clock::current().schedule(milliseconds(0), this, [this] {
        if (_closed)
            return;
        spawn([](QPointer<ServerController> self) -> QCoro::Task<> {
            co_await self->fetchServers();
            if (!self || self->_closed)
                co_return;
            // Auto-selection runs only after the fetch, so it ranks the fresh quick list rather
            // than the cached one.
            co_await self->autoSelectDefaultServer();
        }(this), QStringLiteral("[SERVERS] Background server refresh"));
    });
}

// The timer is created once and reused; calling this again restarts it, so the next tick is a full
// interval away.
void ServerController::_startPeriodicServerFetch() {
    if (_periodicFetchTimer)
        _periodicFetchTimer->stop();
    else {
        _periodicFetchTimer = new Timer(this);
        connect(_periodicFetchTimer, &Timer::timeout, this, [this] {
            logLine(QStringLiteral("🔄 [SERVERS] Periodic server fetch"));
            spawn(fetchServers(), QStringLiteral("[SERVERS] Periodic server fetch"));
        });
    }
    _periodicFetchTimer->start(std::chrono::minutes(AppConstants::serverFetchIntervalMinutes()));
}

// ---- fetching ----

QCoro::Task<> ServerController::refreshServers() {
    // Shows the loading state at once for a refresh the user asked for, before the first attempt
    // sets it again.
    setIsLoading(true);
    setHasError(false);
    co_await fetchServers();
}

QCoro::Task<> ServerController::fetchServers() {
    QPointer self(this);
    // The first ticket this call will hand out. Any list applied with a ticket at or above it came
    // from an attempt started during this call.
    const quint64 firstTicket = _nextTicket + 1;
    for (int attempt = 1; attempt <= kFetchAttempts; ++attempt) {
        setIsLoading(true);
        setHasError(false);
        setErrorMessage(QString());
        // Every attempt gets a new ticket, so a slow answer from an earlier attempt is dropped by
        // applyServers once a later one has been applied.
        const quint64 ticket = ++_nextTicket;
        QString failure;
        try {
            co_await fetchOnce(ticket);
            if (!self)
                co_return;
            setIsLoading(false);
            co_return;
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!self)
            co_return;
        logLine(QStringLiteral("⚠️ [SERVERS] Server fetch attempt %1/%2 failed: %3").arg(attempt).arg(kFetchAttempts).arg(failure));
        if (attempt < kFetchAttempts) {
            // The wait grows with each attempt: 3 s after the first failure, 6 s after the second.
            co_await Clock::current().sleep(milliseconds(3000 * attempt));
            if (!self || self->_closed)
                co_return;
            continue;
        }
        logLine(QStringLiteral("❌ [SERVERS] All server fetch attempts failed"));
        // If another fetch applied a list after this call began, that list stays and no error is
        // shown; otherwise the lists are cleared and the error notice appears.
        if (_appliedTicket >= firstTicket)
            logLine(QStringLiteral("ℹ️ [SERVERS] A newer server list arrived meanwhile - keeping it"));
        else
            _handleServerFetchError(failure);
        setIsLoading(false);
    }
}

QCoro::Task<> ServerController::fetchOnce(quint64 ticket) {
    QPointer self(this);
    // Visitors get only public servers through the admin service; signed-in users get their own
    // list from the backend.
    if (isVisitor()) {
        // After a sign-out the user's private servers go at once, not when the public list arrives.
        hidePrivateServers();
        co_await _fetchPublicServersOnly(ticket);
        co_return;
    }
    const HttpResponse answer = co_await _api->getAvailableServers();
    if (!self)
        co_return;
    // Only 200 counts as success; any other status, 2xx included, fails this attempt and is
    // retried.
    if (answer.status != 200)
        throw AppError(QStringLiteral("Server responded with status %1").arg(answer.status));
    co_await _processServerResponse(answer.body, ticket);
}

QCoro::Task<> ServerController::_fetchPublicServersOnly(quint64 ticket) {
    QPointer self(this);
    // The admin service is set up again whenever it is missing or not signed in, on every visitor
    // fetch.
    if (!_adminService || !_isAdminAuthenticated) {
        co_await _initializeAdminService();
        if (!self)
            co_return;
    }
    // A failed admin sign-in fails this attempt, so fetchServers retries it after the backoff.
    if (!_isAdminAuthenticated)
        throw AppError(QStringLiteral("Failed to authenticate admin for public server fetching"));
    const std::optional<HttpResponse> answer = co_await _adminService->fetchAllServers();
    if (!self)
        co_return;
    if (!answer || answer->status != 200)
        throw AppError(QStringLiteral("Failed to fetch public servers"));
    co_await _processPublicServersOnly(answer->body, ticket);
}

QCoro::Task<> ServerController::_initializeAdminService() {
    QPointer self(this);
    setIsInitializingAdmin(true);
    try {
        // Reuses an AdminService already in the locator; otherwise it registers a new one, which
        // later lookups then find.
        _adminService = ServiceLocator::instance().tryFind<AdminService>();
        if (!_adminService)
            _adminService = ServiceLocator::instance().put<AdminService>(new AdminService(_storage));
        co_await _adminService->initializeAdminServices();
        if (!self)
            co_return;
        const QVariantMap status = co_await _adminService->getAdminStatus();
        if (!self)
            co_return;
        // Only the "isLoggedIn" entry of the status decides authentication; a missing entry reads
        // as false.
        setIsAdminAuthenticated(status.value(QStringLiteral("isLoggedIn")).toBool());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        logLine(QStringLiteral("❌ [SERVERS] Error initializing admin service: %1").arg(errorText(error)));
        setIsAdminAuthenticated(false);
    }
    setIsInitializingAdmin(false);
}

// ---- processing ----

ServerController::BuiltServers ServerController::buildServers(const QJsonArray &records) {
    // A record that is not an object, or whose fromJson throws, is noted in skipped. A well-formed
    // server that fails the protocol or platform check is dropped without a note.
    BuiltServers built;
    for (const QJsonValue &record : records) {
        try {
            if (!record.isObject())
                throw AppError(QStringLiteral("Server record is a %1, not a map").arg(JsonSummary::kindName(record)));
            const QuickServer server = QuickServer::fromJson(record.toObject());
            if (server.hasValidProtocolConfig() && server.isCompatibleWithCurrentPlatform())
                built.servers.append(server);
        } catch (const std::exception &error) {
            built.skipped.append(errorText(error));
        }
    }
    return built;
}

QCoro::Task<QList<QuickServer>> ServerController::buildInBackground(QJsonArray records) {
    // The records are copied into the job, which then runs on the store thread and touches nothing
    // else in the controller.
    std::function<BuiltServers()> build = [records] { return buildServers(records); };
    const BuiltServers built = co_await StoreThread::run<BuiltServers>(std::move(build));
    // Skipped records are logged only after the job returns, one line each.
    for (const QString &reason : built.skipped)
        logLine(QStringLiteral("⚠️ [SERVERS] Skipping malformed server record: %1").arg(reason));
    co_return built.servers;
}

QCoro::Task<> ServerController::_processServerResponse(QJsonValue body, quint64 ticket) {
    QPointer self(this);
    const auto records = serverRecords(body);
    if (!records)
        throw AppError(QStringLiteral("Unexpected response format"));
    QList<QuickServer> servers = co_await buildInBackground(*records);
    if (!self)
        co_return;
    // A list in which no server survived counts as a failed attempt and is retried, rather than
    // showing an empty grid.
    if (servers.isEmpty())
        throw AppError(QStringLiteral("No valid servers found in response"));
    applyServers(std::move(servers), ticket, false);
}

QCoro::Task<> ServerController::_processPublicServersOnly(QJsonValue body, quint64 ticket) {
    QPointer self(this);
    const auto records = serverRecords(body);
    if (!records)
        throw AppError(QStringLiteral("Unexpected response format: %1").arg(JsonSummary::kindName(body)));
    QJsonArray publicRecords;
    // Privacy is read from the raw records before building. A non-object record reads as public
    // here and is then skipped by buildServers.
    for (const QJsonValue &record : *records) {
        const QJsonObject object = record.toObject();
        const bool isPrivate = QuickServer::_parseBooleanField(object.value(QLatin1String("is_private")));
        // Logs one line per record, but only when the answer was a plain list.
        if (body.isArray())
            logLine(QStringLiteral("🔍 [SERVERS] %1 private: %2")
                        .arg(object.value(QLatin1String("name")).toString(), isPrivate ? "true" : "false"));
        if (!isPrivate)
            publicRecords.append(record);
    }
    QList<QuickServer> servers = co_await buildInBackground(publicRecords);
    if (!self)
        co_return;
    if (servers.isEmpty())
        throw AppError(QStringLiteral("No valid public servers found"));
    applyServers(std::move(servers), ticket, true);
}

void ServerController::applyServers(QList<QuickServer> servers, quint64 ticket, bool publicPath) {
    // An equal ticket is accepted. Only lists from attempts older than the one on show are
    // dropped.
    if (ticket < _appliedTicket) {
        logLine(QStringLiteral("ℹ️ [SERVERS] Dropping an older server list (a newer one is on show)"));
        return;
    }
    // The account may have signed out while a user list was on its way.
    if (!publicPath && isVisitor())
        servers = withoutPrivate(std::move(servers));
    _appliedTicket = ticket;
    // Sorting happens after the private filter and before setServers, so quick-list indexes refer
    // to the sorted order.
    servers = sortedById(std::move(servers));
    logLine(QStringLiteral("✅ [SERVERS] %1 servers loaded").arg(servers.size()));
    setServers(std::move(servers));
    _cacheServers();
    try {
        const bool noVpnSelection = !_selectedServer;
        // On the public path a default is always considered when no VPN server is set. On the user
        // path it is considered only when no quick-list index is selected either.
        if (noVpnSelection && (publicPath || _selectedServerIndex == kNoSelection)) {
            _setQuickDefaultFromFreshServers();
            _startLocationBasedRefinement();
        } else {
            logLine(QStringLiteral("✅ [SERVERS] Server already selected - preserving selection"));
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [SERVERS] Error selecting a default server: %1").arg(errorText(error)));
    }
}

// Passes a copy of the list as it is now, so later list changes do not affect this cache write.
void ServerController::_cacheServers() {
    // Turning a thousand servers into text takes longer than a frame: it runs on the store
    // thread, so the grid draws the new list first. That thread keeps the writes in order.
    spawn(cacheInBackground(_allServers), QStringLiteral("[SERVERS] Caching servers"));
}

QCoro::Task<> ServerController::cacheInBackground(QList<QuickServer> servers) {
    const QPointer<ServerController> self(this);
    try {
        // Only the text is built on the store thread; the storage writes happen after the await.
        std::function<QString()> serialise = [servers] {
            OrderedJson list = OrderedJson::array();
            for (const QuickServer &server : servers)
                list.append(server.toJson());
            return QString::fromUtf8(list.toJson(0));
        };
        const QString text = co_await StoreThread::run<QString>(std::move(serialise));
        if (!self)
            co_return;
        // The time written is when the text was ready, not when the fetch ended, so the cache age
        // counts from here.
        _storage->write(QLatin1String(StorageKeys::serversData), text);
        _storage->write(QLatin1String(StorageKeys::serversLastFetch), StoredTime::format(Clock::current().now()));
        logLine(QStringLiteral("💾 [SERVERS] Cached %1 servers").arg(servers.size()));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [SERVERS] Error caching servers: %1").arg(errorText(error)));
    }
}

// Clears both lists so the grid does not show servers from an earlier fetch next to the error.
void ServerController::_handleServerFetchError(const QString &errorText) {
    setHasError(true);
    setErrorMessage(errorText);
    setServers({});
    Notice notice;
    notice.title = QStringLiteral("Failed to Load Servers");
    notice.text = QStringLiteral("Cannot connect to server. Please check your internet connection and try again.");
    notice.background = NoticeColors::failure;
    notice.frame();
    notice.durationMs = 5000;
    // The action holds only a guarded pointer, so tapping Retry after the controller is gone does
    // nothing.
    notice.action = Notice::Action{QStringLiteral("Retry"), [self = QPointer(this)] {
                                       if (self)
                                           spawn(self->fetchServers(), QStringLiteral("[SERVERS] Retry"));
                                   }};
    AppViews::current().showNotice(notice);
}

void ServerController::hidePrivateServers() {
    // Returns early when there is nothing to hide, so no list signals fire.
    if (std::none_of(_allServers.begin(), _allServers.end(), [](const QuickServer &s) { return s.isPrivate(); }))
        return;
    logLine(QStringLiteral("🔒 [SERVERS] Signed out - hiding private servers"));
    setServers(withoutPrivate(_allServers));
}

// ---- selection ----

void ServerController::setSelectedServer(std::optional<VpnServer> server) { _selectedServer = std::move(server); }

void ServerController::selectAt(const QuickServer &server, int index) {
    // Bumped before anything else, so an auto-selection that is waiting sees any selection made
    // through here, manual or automatic.
    ++_selectionGeneration;
    setSelectedServerIndex(index);
    const std::optional<VpnServer> previous = _selectedServer;
    // The new selection is in place before the hook runs; the hook receives only the previous one.
    setSelectedServer(server.forConnection());
    try {
        if (!_hooks.selectionChanged)
            throw AppError(QStringLiteral("VpnController not found. You need to register it first."));
        // A missing hook is logged, not raised; the selection still stands.
        _hooks.selectionChanged(previous);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [SERVERS] Error setting selected server: %1").arg(errorText(error)));
    }
}

void ServerController::setInitialSelectionDoneAfter(int delayMs) {
    Clock::current().schedule(milliseconds(delayMs), this, [this] {
        if (!_closed)
            setIsInitialSelection(false);
    });
}

void ServerController::_setQuickDefaultFromFreshServers() {
    // Does nothing when the list is empty or an index is already selected, e.g. a quick default
    // taken from the cache.
    if (_quickServers.isEmpty() || _selectedServerIndex != kNoSelection)
        return;
    const int index = defaultIndex();
    selectAt(_quickServers[index], index);
    logLine(QStringLiteral("⚡ [SERVERS] Quick default from fresh list: %1").arg(_quickServers[index].country()));
    setInitialSelectionDoneAfter(2000);
}

void ServerController::_startLocationBasedRefinement() {
    Clock::current().schedule(milliseconds(0), this, [this] {
        if (_closed)
            return;
        spawn([](QPointer<ServerController> self) -> QCoro::Task<> {
            // Waits 2 s after the quick default before ranking by distance. The wait is abandoned
            // if the controller closes.
            co_await Clock::current().sleep(milliseconds(2000));
            if (!self || self->_closed)
                co_return;
            co_await self->autoSelectDefaultServer();
        }(this), QStringLiteral("[SERVERS] Location-based refinement"));
    });
}

void ServerController::selectServerManually(const QuickServer &server, std::optional<int> index) {
    // A call without an index selects a server outside the quick list, which is marked with
    // kOutsideQuickList.
    const int chosen = index.value_or(kOutsideQuickList);
    // A given index must fall within the quick list: with 5 quick servers, index 5 shows the error
    // notice and changes nothing.
    if (index && (chosen < 0 || chosen >= _quickServers.size())) {
        Notice notice;
        notice.title = QStringLiteral("Selection Error");
        notice.text = QStringLiteral("Invalid server selection. Please try again.");
        notice.background = NoticeColors::error;
        AppViews::current().showNotice(notice);
        return;
    }
    selectAt(server, chosen);
    logLine(QStringLiteral("👆 [SERVERS] Server selected manually: %1").arg(server.country()));
    setIsInitialSelection(false);
}

void ServerController::selectServerManually(const QVariant &server, const QVariant &index) {
    std::optional<int> chosen;
    // A null or invalid QVariant from the view means no index; any other value is converted with
    // toInt.
    if (index.isValid() && !index.isNull())
        chosen = index.toInt();
    selectServerManually(server.value<QuickServer>(), chosen);
}

QCoro::Task<> ServerController::autoSelectDefaultServer() {
    QPointer self(this);
    // A server already set, for example one chosen by the VPN side, blocks auto-selection
    // entirely.
    if (_selectedServer) {
        logLine(QStringLiteral("ℹ️ [SERVERS] Auto-select skipped - VPN controller already has selected server: %1")
                    .arg(_selectedServer->country));
        co_return;
    }
    if (_selectedServerIndex != kNoSelection || _quickServers.isEmpty())
        co_return;

    // Captured before any await; a selectAt during the search changes it and cancels this choice.
    const quint64 generation = _selectionGeneration;
    std::optional<RankedServer> found;
    const std::optional<GeoPoint> location = _hooks.userLocation ? _hooks.userLocation() : std::nullopt;
    if (!location) {
        logLine(QStringLiteral("📍 [SERVERS] No location available, using first good server"));
    } else {
        // The race is shared by the search, the timer and this coroutine, so whichever of them
        // runs last still finds it alive.
        auto race = std::make_shared<SearchRace>();
        launchSearch(this, race, *location);
        SearchRaceAwaiter raceEnd{race};
        co_await raceEnd;
        // Any error from the search was caught in runSearch, so it shows up here in race->error
        // rather than as a throw.
        if (!self || _closed)
            co_return;
        if (race->timedOut)
            logLine(QStringLiteral("⏰ [SERVERS] Distance calculation timeout, using fallback"));
        else if (race->error)
            logLine(QStringLiteral("⚠️ [SERVERS] Could not get user location: %1").arg(*race->error));
        else
            found = race->result;
    }

    // A selection made while the search ran wins over both the found server and the fallback.
    if (generation != _selectionGeneration) {
        logLine(QStringLiteral("ℹ️ [SERVERS] A server was selected meanwhile - keeping it"));
    } else if (found) {
        selectAt(found->server, found->index);
        logLine(QStringLiteral("✅ [SERVERS] Auto-selected server: %1 (%2)").arg(found->server.country(), found->server.name()));
    } else if (!_quickServers.isEmpty() && isValidServer(_quickServers.first())) {
        const QuickServer first = _quickServers.first();
        selectAt(first, 0);
        logLine(QStringLiteral("✅ [SERVERS] Auto-selected server: %1 (%2)").arg(first.country(), first.name()));
    }
    setIsInitialSelection(false);
}

QCoro::Task<std::optional<ServerController::RankedServer>> ServerController::_findNearestServerByDistance(double latitude,
                                                                                                       double longitude) {
    QPointer self(this);
    // A copy, so list changes during the geocoding awaits cannot shift the loop; the returned
    // index refers to this snapshot.
    const QList<QuickServer> candidates = _quickServers;
    std::vector<RankedServer> ranked;
    for (int i = 0; i < candidates.size(); ++i) {
        const QuickServer &server = candidates[i];
        if (!VmessLink::isShareLink(server.config()) || server.ip().isEmpty() || server.countryCode().isEmpty())
            continue;
        // Countries are geocoded one after another. Servers that share a country hit the
        // coordinate cache after the first lookup.
        const std::optional<GeoPoint> point = co_await _getCountryCoordinatesDynamic(server.country());
        if (!self)
            co_return std::nullopt;
        if (!point)
            continue;
        const double distance = _calculateDistance(latitude, longitude, point->latitude, point->longitude);
        logLine(QStringLiteral("📏 [DISTANCE] %1: %2 km").arg(server.country()).arg(qint64(distance)));
        ranked.push_back({server, i, distance});
    }
    if (ranked.empty())
        co_return std::nullopt;
    // Stable, so servers at equal distance, such as two in the same country, keep their quick-list
    // order and the earlier one wins.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedServer &a, const RankedServer &b) { return a.distanceKm < b.distanceKm; });
    QStringList ranking;
    for (const RankedServer &entry : ranked)
        ranking.append(QStringLiteral("%1 (%2 km)").arg(entry.server.country()).arg(qint64(entry.distanceKm)));
    logLine(QStringLiteral("📊 [DISTANCE] Ranking: %1").arg(ranking.join(QStringLiteral(", "))));
    logLine(QStringLiteral("🏆 [DISTANCE] Nearest: %1").arg(ranked.front().server.country()));
    co_return ranked.front();
}

QCoro::Task<std::optional<GeoPoint>> ServerController::_getCountryCoordinatesDynamic(const QString &country) {
    // Cached by lowercased name, so "Germany" and "germany" share one entry.
    const QString key = country.toLower();
    if (const auto it = _countryCoordinates.constFind(key); it != _countryCoordinates.constEnd())
        co_return *it;
    QPointer self(this);
    // The copy keeps the geocoder alive across the await, even if the controller is destroyed
    // meanwhile.
    std::shared_ptr<CountryGeocoder> geocoder = _geocoder;
    const std::optional<GeoPoint> point = co_await geocoder->coordinates(country);
    // Only found points are cached, so a country that failed is asked again on the next search.
    if (self && point)
        _countryCoordinates.insert(key, *point);
    co_return point;
}

// Haversine distance in kilometres. Example: from (0, 0) to (0, 90), dLon is π/2, so a = sin²(π/4)
// = 0.5 and atan2(√0.5, √0.5) = π/4, giving 6371 × 2 × π/4 ≈ 10007 km.
double ServerController::_calculateDistance(double lat1, double lon1, double lat2, double lon2) {
    constexpr double toRadians = 0.017453292519943295;
    const double dLat = (lat2 - lat1) * toRadians;
    const double dLon = (lon2 - lon1) * toRadians;
    const double a = std::pow(std::sin(dLat / 2), 2) +
                     std::cos(lat1 * toRadians) * std::cos(lat2 * toRadians) * std::pow(std::sin(dLon / 2), 2);
    return 6371 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// ---- queries ----

QList<QuickServer> ServerController::getServersByCountry(const QString &countryCode) const {
    // Searches the full list, not just the quick list, and compares codes case-insensitively.
    QList<QuickServer> servers;
    for (const QuickServer &server : _allServers)
        if (server.countryCode().compare(countryCode, Qt::CaseInsensitive) == 0)
            servers.append(server);
    return servers;
}

QString ServerController::getServerDisplayName(const QuickServer &server) const {
    // Numbers namesakes only among the servers of the same country in the full list.
    return server.getDisplayNameInCountry(_allServers);
}

QString ServerController::getServerDisplayName(const QVariant &server) const {
    return getServerDisplayName(server.value<QuickServer>());
}

QString ServerController::debugServerList() const {
    QStringList entries;
    for (const QuickServer &server : _quickServers)
        entries.append(QStringLiteral("%1 (%2)").arg(server.country(), getServerDisplayName(server)));
    return entries.join(QStringLiteral(", "));
}

// Stricter than the list filters: the country name must not be empty either.
bool ServerController::isValidServer(const QuickServer &server) {
    return server.hasValidProtocolConfig() && !server.countryCode().isEmpty() && !server.country().isEmpty();
}

// ---- observable values ----

QVariantList ServerController::quickServersValue() const {
    QVariantList list;
    for (const QuickServer &server : _quickServers)
        list.append(QVariant::fromValue(server));
    return list;
}

QVariantList ServerController::allServersValue() const {
    QVariantList list;
    for (const QuickServer &server : _allServers)
        list.append(QVariant::fromValue(server));
    return list;
}

void ServerController::setServers(QList<QuickServer> servers) {
    // The quick list is the first kQuickListSize servers in the order given, e.g. the id-sorted
    // order from applyServers.
    QList<QuickServer> quick = servers.mid(0, kQuickListSize);
    // Uses QuickServer equality, so a new list that differs only in fields that equality ignores,
    // such as name or quality, counts as unchanged and is not stored.
    const bool allChanged = servers != _allServers;
    const bool quickChanged = quick != _quickServers;
    if (allChanged) {
        _allServers = std::move(servers);
        emit allServersChanged();
    }
    if (quickChanged) {
        _quickServers = std::move(quick);
        emit quickServersChanged();
    }
    if (allChanged || quickChanged)
        emit serverListsChanged();
}

void ServerController::setIsLoading(bool value) {
    // Like the setters below, it emits only on a real change, so bound views do not refresh
    // needlessly.
    if (_isLoading == value)
        return;
    _isLoading = value;
    emit isLoadingChanged();
}

void ServerController::setHasError(bool value) {
    if (_hasError == value)
        return;
    _hasError = value;
    emit hasErrorChanged();
}

void ServerController::setErrorMessage(const QString & value) {
    if (_errorMessage == value)
        return;
    _errorMessage = value;
    emit errorMessageChanged();
}

void ServerController::setSelectedServerIndex(int value) {
    if (_selectedServerIndex == value)
        return;
    _selectedServerIndex = value;
    emit selectedServerIndexChanged();
}

void ServerController::setIsAdminAuthenticated(bool value) {
    if (_isAdminAuthenticated == value)
        return;
    _isAdminAuthenticated = value;
    emit isAdminAuthenticatedChanged();
}

void ServerController::setIsInitializingAdmin(bool value) {
    if (_isInitializingAdmin == value)
        return;
    _isInitializingAdmin = value;
    emit isInitializingAdminChanged();
}

void ServerController::setIsInitialSelection(bool value) {
    if (_isInitialSelection == value)
        return;
    _isInitialSelection = value;
    emit isInitialSelectionChanged();
}

// ---- entry points for the views ----

void ServerController::startServerRefresh() {
    // serverRefreshFinished is emitted when the refresh task ends, whether it succeeded or failed.
    spawn(refreshServers(), QStringLiteral("[SERVERS] Refresh"), this, [this] { emit serverRefreshFinished(); });
}
