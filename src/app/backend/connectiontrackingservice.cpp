/*
 * Keeps this client's backend session in step with the VPN connection. Registration opens a
 * session, and its token drives a repeating heartbeat. A disconnect, or a remote
 * "connection_not_found" answer, clears the session. Two counters guard the asynchronous steps:
 * _registrationGeneration, raised by abandonRegistrations, tells a registration waiting on the
 * settle delay or on the backend that its connection ended, and _sessionTag, raised whenever a
 * session opens or clears, lets a heartbeat answer see it belongs to an older session. Most calls
 * log failures and turn them into false, empty or nullopt results; disconnectOtherDevice lets them
 * reach its caller.
 */
#include "connectiontrackingservice.h"

#include "apiservice.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/core/appviews.h"
#include "app/storage/deviceidservice.h"
#include "httprequesterror.h"

#include <QJsonDocument>

namespace {
// Orange 700 of the Material palette at 0.9 opacity.
const QColor kRemoteDisconnectColor = QColor(0xF5, 0x7C, 0x00, 230);

// Builds the banner shown after a remote disconnect: dismissible, at the top, white text on the
// orange background, shown for 5 s.
Notice remoteDisconnectNotice() {
    Notice notice;
    notice.title = QStringLiteral("VPN Disconnected");
    notice.text = QStringLiteral("This device has been disconnected remotely.");
    notice.place = Notice::Place::Top;
    notice.background = kRemoteDisconnectColor;
    notice.textColor = Qt::white;
    notice.durationMs = 5000;
    notice.iconCodePoint = 61707; // warning
    notice.dismissible = true;
    notice.marginPx = 16;
    return notice;
}

// Used for the location log line, so an empty city or country reads as "unknown" rather than as a
// blank.
QString orUnknown(const QString &value) { return value.isEmpty() ? QStringLiteral("unknown") : value; }

// An integer that JSON holds as a number without a fraction.
std::optional<qint64> integerOf(const QJsonValue &value) {
    // JSON numbers arrive as doubles; strings, null, booleans and a missing value all give
    // nullopt.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The round trip through qint64 rejects fractions: 12.5 becomes 12, which differs from 12.5,
    // so nullopt; 42.0 stays 42 and is accepted.
    if (number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// A body that is not an object, or a data member that is missing or not an object, gives an empty
// object, so later lookups simply find nothing.
QJsonObject dataOf(const QJsonValue &body) { return body.toObject().value(QStringLiteral("data")).toObject(); }
} // namespace

// ApiService is looked up once here; _api is a QPointer, so later methods check it in case that
// service is destroyed first.
ConnectionTrackingService::ConnectionTrackingService(DeviceIdService *deviceIds, QObject *parent)
    : Registrable(parent), _api(locate<ApiService>()), _deviceIds(deviceIds ? deviceIds : &DeviceIdService::instance()) {}

ConnectionTrackingService::~ConnectionTrackingService() = default;

void ConnectionTrackingService::onInit() { logLine(QStringLiteral("✅ [CONNECTION_TRACKING] Service initialized")); }

// Closing only stops the timer; the session token and the backend session are left as they are.
void ConnectionTrackingService::onClose() { stopHeartbeat(); }

// The pointer is null after stopHeartbeat, and a timer that exists counts as running only while it
// is active.
bool ConnectionTrackingService::isHeartbeatRunning() const { return _heartbeatTimer && _heartbeatTimer->isActive(); }

// --- state -------------------------------------------------------------------------------

void ConnectionTrackingService::setActive(bool active) {
    // Each setter emits its change signal only on a real change, so repeating a value does not
    // notify property bindings.
    if (_isActive == active)
        return;
    _isActive = active;
    emit isActiveChanged();
}

void ConnectionTrackingService::setDuration(int seconds) {
    if (_durationSeconds == seconds)
        return;
    _durationSeconds = seconds;
    emit durationSecondsChanged();
}

void ConnectionTrackingService::setLastHeartbeat(const QString &when) {
    if (_lastHeartbeat == when)
        return;
    _lastHeartbeat = when;
    emit lastHeartbeatChanged();
}

void ConnectionTrackingService::openSession(std::optional<QString> token, std::optional<qint64> connectionId) {
    // Raising the tag makes a heartbeat still in flight for the previous session drop its answer,
    // because sendHeartbeat compares the tag it captured.
    ++_sessionTag;
    _sessionToken = std::move(token);
    _connectionId = connectionId;
    setActive(true);
}

void ConnectionTrackingService::clearConnectionState() {
    // Raises the tag too, so a heartbeat answer that arrives after the clear, a late
    // "connection_not_found" included, is dropped and cannot force a second disconnect.
    ++_sessionTag;
    _sessionToken.reset();
    _connectionId.reset();
    setActive(false);
    setDuration(0);
    setLastHeartbeat(QString());
    logLine(QStringLiteral("🧹 [CONNECTION_TRACKING] Connection state cleared"));
}

// --- registration ------------------------------------------------------------------------

QCoro::Task<bool> ConnectionTrackingService::registerConnection(QString city, QString country, QString realIp,
                                                                qint64 serverId, QString serverName) {
    // Checked after the awaits below: the service may be deleted while a request is outstanding,
    // and its members must not be touched then.
    QPointer<ConnectionTrackingService> self(this);
    // Captured before any await. abandonRegistrations raises the counter, and the two comparisons
    // below detect that the connection ended while this coroutine waited.
    const quint64 generation = _registrationGeneration;
    logLine(QStringLiteral("📡 [CONNECTION_TRACKING] Registering new connection..."));
    logLine(QStringLiteral("🌐 [CONNECTION_TRACKING] Real IP: ") + (realIp.isEmpty() ? QStringLiteral("not provided") : realIp));
    logLine(QStringLiteral("📍 [CONNECTION_TRACKING] Location: ") + orUnknown(city) + QStringLiteral(", ") + orUnknown(country));
    try {
        ConnectionRegistration registration;
        registration.deviceId = co_await _deviceIds->getOrCreateDeviceId();
        if (!self)
            co_return false;
        // The device id is handed to the logger as a secret and cached in _deviceId, so
        // getActiveConnections can mark the current device without another lookup.
        Logger::instance().addSecret(registration.deviceId);
        _deviceId = registration.deviceId;
        registration.deviceName = co_await _deviceIds->getDeviceName();
        registration.city = city;
        registration.country = country;
        registration.realIp = realIp;
        registration.serverId = serverId;
        registration.serverName = serverName;

        logLine(QStringLiteral("⏳ [CONNECTION_TRACKING] Waiting for backend to settle..."));
        // Waits kSettleDelayMs (1 s) on the app clock before calling the backend; a connection
        // torn down during this wait skips registration through the generation check below.
        co_await Clock::current().sleep(milliseconds(kSettleDelayMs));
        if (!self || !_api)
            co_return false;
        if (generation != _registrationGeneration) {
            logLine(QStringLiteral("ℹ️ [CONNECTION_TRACKING] Connection ended while settling - not registered"));
            co_return false;
        }

        // The error is captured instead of handled inside the catch, so the self check below runs
        // before it is inspected.
        std::optional<HttpRequestError> failure;
        std::optional<HttpResponse> response;
        try {
            response = co_await _api->registerConnection(registration);
        } catch (const HttpRequestError &error) {
            failure = error;
        }
        if (!self)
            co_return false;

        if (failure) {
            // A 403 is the backend's device-limit refusal; the active_devices and max_devices
            // values in its data are logged as given. Any other HTTP or transport failure is
            // logged by its message. Both cases return false.
            if (failure->hasStatus(403)) {
                const QJsonObject data = dataOf(failure->answer()->body);
                logLine(QStringLiteral("🚫 [CONNECTION_TRACKING] Device limit reached!"));
                logLine(QStringLiteral("📊 [CONNECTION_TRACKING] Active devices: ") +
                        data.value(QStringLiteral("active_devices")).toVariant().toString());
                logLine(QStringLiteral("📊 [CONNECTION_TRACKING] Max devices: ") +
                        data.value(QStringLiteral("max_devices")).toVariant().toString());
            } else {
                logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Registration error: ") + failure->message());
            }
            co_return false;
        }
        // ApiService passes any 2xx through, so success answers other than 200 and 201 (a 204,
        // say) count as failure here.
        if (response->status != 200 && response->status != 201) {
            logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Registration failed: %1").arg(response->status));
            co_return false;
        }

        const QJsonObject data = dataOf(response->body);
        const QJsonValue token = data.value(QStringLiteral("session_token"));
        const QJsonValue id = data.value(QStringLiteral("connection_id"));
        // session_token may be missing or null; the session then opens without a token and each
        // heartbeat is skipped. Any other non-text value throws, and the outer handler turns that
        // into false.
        if (!(token.isString() || token.isNull() || token.isUndefined()))
            throw AppError(QStringLiteral("session_token is not a text"));
        const std::optional<qint64> connectionId = integerOf(id);
        // The same rule applies to connection_id: 17 gives 17, a missing value or null gives no
        // id, and 17.5 or a string throws.
        if (!connectionId && !(id.isNull() || id.isUndefined()))
            throw AppError(QStringLiteral("connection_id is not an integer"));

        // This second generation check covers a connection that ended while the backend was
        // registering it. If a token came back, that session is ended with a disconnect request.
        // No local state is set and no heartbeat starts.
        if (generation != _registrationGeneration) {
            if (token.isString())
                co_await endAbandonedSession(token.toString());
            co_return false;
        }
        openSession(token.isString() ? std::optional<QString>(token.toString()) : std::nullopt, connectionId);
        // Only a literal true counts as a reconnect, and it changes only the log line.
        if (data.value(QStringLiteral("reconnected")) == QJsonValue(true))
            logLine(QStringLiteral("🔄 [CONNECTION_TRACKING] Reconnection successful - session restored"));
        else
            logLine(QStringLiteral("✅ [CONNECTION_TRACKING] New connection registered"));
        // Started after openSession, so every tick finds the new token.
        startHeartbeat();
        co_return true;
    } catch (const std::exception &error) {
        // Anything thrown above that reaches here, the AppErrors from the shape checks included,
        // is logged and reported as false.
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Unexpected error during registration: ") + errorText(error));
    }
    co_return false;
}

// Only raises the counter. A registration that is already past both checks is not affected, and a
// session it has opened is left for disconnect to end.
void ConnectionTrackingService::abandonRegistrations() { ++_registrationGeneration; }

// Errors from the disconnect request are only logged; the registration reports false either way.
QCoro::Task<> ConnectionTrackingService::endAbandonedSession(QString token) {
    logLine(QStringLiteral("🔌 [CONNECTION_TRACKING] Registered after the connection ended - ending that session"));
    try {
        if (_api)
            co_await _api->disconnectConnection(token);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Disconnect error: ") + errorText(error));
    }
}

// --- heartbeat ---------------------------------------------------------------------------

void ConnectionTrackingService::startHeartbeat() {
    // Stopping any earlier timer first means repeated starts never leave two timers sending
    // heartbeats.
    stopHeartbeat();
    logLine(QStringLiteral("💓 [CONNECTION_TRACKING] Starting heartbeat timer (30s interval)"));
    // The timer is parented to the service. Each timeout hands a new sendHeartbeat coroutine to
    // spawn.
    _heartbeatTimer = new Timer(this);
    connect(_heartbeatTimer, &Timer::timeout, this,
            [this] { spawn(sendHeartbeat(), QStringLiteral("[CONNECTION_TRACKING] Heartbeat")); });
    _heartbeatTimer->start(milliseconds(kHeartbeatIntervalMs));
}

void ConnectionTrackingService::stopHeartbeat() {
    if (!_heartbeatTimer)
        return;
    // deleteLater defers the deletion to the event loop. The pointer is cleared at once, so
    // isHeartbeatRunning and a later startHeartbeat see no timer.
    _heartbeatTimer->stop();
    _heartbeatTimer->deleteLater();
    _heartbeatTimer = nullptr;
    logLine(QStringLiteral("🛑 [CONNECTION_TRACKING] Heartbeat timer stopped"));
}

QCoro::Task<> ConnectionTrackingService::sendHeartbeat() {
    QPointer<ConnectionTrackingService> self(this);
    // No token means no session is open, or one was opened without a token; the tick does nothing,
    // but the timer keeps running.
    if (!_sessionToken) {
        logLine(QStringLiteral("⚠️ [CONNECTION_TRACKING] No session token, skipping heartbeat"));
        co_return;
    }
    if (!_api)
        co_return;
    // The session tag at send time. It is compared after the await, so an answer for a session
    // cleared or replaced meanwhile is dropped.
    const quint64 tag = _sessionTag;
    std::optional<HttpResponse> response;
    std::optional<HttpRequestError> failure;
    QString otherFailure;
    // Three outcomes are collected: a response, an HttpRequestError, or the text of any other
    // exception. They are sorted out after the self and tag checks.
    try {
        response = co_await _api->sendHeartbeat(*_sessionToken);
    } catch (const HttpRequestError &error) {
        failure = error;
    } catch (const std::exception &error) {
        otherFailure = errorText(error);
    }
    if (!self)
        co_return;
    if (tag != _sessionTag) {
        logLine(QStringLiteral("💤 [CONNECTION_TRACKING] Heartbeat answer for an ended session dropped"));
        co_return;
    }

    if (response) {
        // A 2xx other than 200 is ignored silently, and the shown duration stays as it was.
        if (response->status != 200)
            co_return;
        const QJsonObject data = dataOf(response->body);
        const std::optional<qint64> duration = integerOf(data.value(QStringLiteral("duration_seconds")));
        const QJsonValue last = data.value(QStringLiteral("last_heartbeat"));
        // Both fields are required. duration_seconds must be a whole number and last_heartbeat a
        // string: a duration of 90 shows 90 s, while 90.5 or a missing value is logged and nothing
        // changes.
        if (!duration || !last.isString()) {
            logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Heartbeat failed: unexpected answer"));
            co_return;
        }
        setDuration(int(*duration));
        setLastHeartbeat(last.toString());
        logLine(QStringLiteral("💓 [CONNECTION_TRACKING] Heartbeat sent successfully"));
        logLine(QStringLiteral("⏱️ [CONNECTION_TRACKING] Duration: %1s").arg(*duration));
        co_return;
    }

    // Only a 404 whose body has error_code "connection_not_found" means the backend ended this
    // connection. Any other error, other 404s included, is logged, and the heartbeat keeps
    // running.
    const bool remoteDisconnect =
        failure && failure->hasStatus(404) &&
        failure->answer()->body.toObject().value(QStringLiteral("error_code")).toString() == QLatin1String("connection_not_found");
    if (!remoteDisconnect) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Heartbeat failed: ") + (failure ? failure->message() : otherFailure));
        co_return;
    }
    logLine(QStringLiteral("🚨 [CONNECTION_TRACKING] REMOTE DISCONNECT DETECTED!"));
    logLine(QStringLiteral("🚨 [CONNECTION_TRACKING] Connection not found - was remotely disconnected"));
    // The timer stops and the state clears, raising the tag, before the tunnel teardown is
    // awaited. Ticks or answers during that await then find no token or a stale tag.
    stopHeartbeat();
    clearConnectionState();
    co_await forceDisconnect();
}

QCoro::Task<> ConnectionTrackingService::forceDisconnect() {
    logLine(QStringLiteral("🔌 [CONNECTION_TRACKING] Forcing VPN disconnect..."));
    logLine(QStringLiteral("🔌 [CONNECTION_TRACKING] Reason: This device has been disconnected remotely."));
    try {
        // Without a registered callback this throws into the catch below, so the remote disconnect
        // is only logged and no notice is shown.
        if (!_forcedDisconnect)
            throw AppError(QStringLiteral("VpnController not found. You need to register it first."));
        // A copy is awaited, so a setForcedDisconnect call during the await does not destroy the
        // function that is running.
        const ForcedDisconnect disconnectTunnel = _forcedDisconnect;
        co_await disconnectTunnel();
        // Shown only once the tunnel is down; if the callback throws, the notice is skipped.
        AppViews::current().showNotice(remoteDisconnectNotice());
        logLine(QStringLiteral("✅ [CONNECTION_TRACKING] VPN disconnected due to remote action"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Error forcing VPN disconnect: ") + errorText(error));
    }
}

// --- ending the session ------------------------------------------------------------------

QCoro::Task<bool> ConnectionTrackingService::disconnect() {
    QPointer<ConnectionTrackingService> self(this);
    logLine(QStringLiteral("🔌 [CONNECTION_TRACKING] Disconnecting..."));
    // The heartbeat stops first, whichever way this call ends.
    stopHeartbeat();
    // With no token there is no backend session to end, so clearing the local state counts as
    // success.
    if (!_sessionToken) {
        logLine(QStringLiteral("⚠️ [CONNECTION_TRACKING] No session token, just clearing state"));
        clearConnectionState();
        co_return true;
    }
    try {
        if (!_api)
            throw AppError(QStringLiteral("ApiService is gone"));
        const HttpResponse response = co_await _api->disconnectConnection(*_sessionToken);
        if (!self)
            co_return false;
        // A 2xx other than 200 returns false without clearing the state, so the token is kept for
        // a later attempt.
        if (response.status != 200)
            co_return false;
        logLine(QStringLiteral("✅ [CONNECTION_TRACKING] Disconnected successfully"));
        logLine(QStringLiteral("⏱️ [CONNECTION_TRACKING] Final duration: ") +
                dataOf(response.body).value(QStringLiteral("duration_seconds")).toVariant().toString() + QStringLiteral("s"));
        clearConnectionState();
        co_return true;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Disconnect error: ") + errorText(error));
    }
    // Any thrown error, HTTP failures from ApiService included, still clears the local state if
    // the service is alive, but reports false.
    if (self)
        clearConnectionState();
    co_return false;
}

// --- devices -----------------------------------------------------------------------------

QCoro::Task<QJsonArray> ConnectionTrackingService::getActiveConnections() {
    QPointer<ConnectionTrackingService> self(this);
    logLine(QStringLiteral("📋 [CONNECTION_TRACKING] Fetching active connections..."));
    try {
        // Loads and caches the device id when no registration has done so yet, handing it to the
        // logger as a secret just as registerConnection does.
        if (!_deviceId) {
            const QString id = co_await _deviceIds->getOrCreateDeviceId();
            if (!self)
                co_return QJsonArray();
            Logger::instance().addSecret(id);
            _deviceId = id;
        }
        const QString deviceId = *_deviceId;
        if (!_api)
            co_return QJsonArray();
        const HttpResponse response = co_await _api->getActiveConnections();
        if (response.status != 200)
            co_return QJsonArray();
        const QJsonValue data = response.body.toObject().value(QStringLiteral("data"));
        const QJsonValue list = data.toObject().value(QStringLiteral("connections"));
        // A missing data object, or a connections value that is not an array, throws. The handler
        // below turns that into an empty list, the same result as a non-200 answer.
        if (!data.isObject() || !list.isArray())
            throw AppError(QStringLiteral("the answer has no list of connections"));
        const QJsonArray all = list.toArray();
        QJsonArray connections;
        for (const QJsonValue &entry : all) {
            // Copying stops at kMaxConnections (500): an answer with 520 entries yields 500, and
            // the warning below reports 20 dropped.
            if (connections.size() == kMaxConnections)
                break;
            // Every kept entry must be an object; a single bad entry fails the whole call, which
            // then returns an empty list.
            if (!entry.isObject())
                throw AppError(QStringLiteral("a connection entry is not an object"));
            QJsonObject connection = entry.toObject();
            const QJsonValue id = connection.value(QStringLiteral("device_id"));
            // Adds is_current to each entry, overwriting any value the backend sent; it is true
            // only when device_id is a string equal to this device's id.
            connection.insert(QStringLiteral("is_current"), id.isString() && id.toString() == deviceId);
            connections.append(connection);
        }
        if (all.size() > kMaxConnections)
            logLine(QStringLiteral("⚠️ [CONNECTION_TRACKING] %1 connections beyond the first %2 dropped")
                        .arg(all.size() - kMaxConnections)
                        .arg(kMaxConnections));
        logLine(QStringLiteral("✅ [CONNECTION_TRACKING] Found %1 active connections").arg(connections.size()));
        co_return connections;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Error fetching active connections: ") + errorText(error));
    }
    co_return QJsonArray();
}

QCoro::Task<std::optional<QJsonObject>> ConnectionTrackingService::getDeviceLimitInfo() {
    logLine(QStringLiteral("🔍 [CONNECTION_TRACKING: getDeviceLimitInfo] Checking device limit..."));
    try {
        if (!_api)
            co_return std::nullopt;
        const HttpResponse response = co_await _api->checkDeviceLimit();
        if (response.status != 200)
            co_return std::nullopt;
        const QJsonValue data = response.body.toObject().value(QStringLiteral("data"));
        // Logged before the checks below, so missing data prints empty counts.
        logLine(QStringLiteral("📊 [CONNECTION_TRACKING: getDeviceLimitInfo] Active: ") +
                data.toObject().value(QStringLiteral("active_devices")).toVariant().toString() + QStringLiteral(" / ") +
                data.toObject().value(QStringLiteral("max_devices")).toVariant().toString());
        // Missing or null data gives nullopt; any other non-object throws, and the handler also
        // reports that as nullopt.
        if (data.isUndefined() || data.isNull())
            co_return std::nullopt;
        if (!data.isObject())
            throw AppError(QStringLiteral("the device limit is not an object"));
        co_return data.toObject();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING: getDeviceLimitInfo] Error: ") + errorText(error));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ConnectionTrackingService::disconnectOtherDevice(qint64 connectionId) {
    logLine(QStringLiteral("🔌 [CONNECTION_TRACKING] Disconnecting device with ID: %1").arg(connectionId));
    std::optional<HttpResponse> response;
    std::optional<HttpRequestError> failure;
    // Unlike the other calls, failures here reach the caller: an HttpRequestError is logged and
    // rethrown, and the AppError for a missing ApiService is not caught here at all.
    try {
        if (!_api)
            throw AppError(QStringLiteral("ApiService is gone"));
        response = co_await _api->disconnectOtherDevice(connectionId);
    } catch (const HttpRequestError &error) {
        failure = error;
    }
    if (failure) {
        logLine(QStringLiteral("❌ [CONNECTION_TRACKING] Error disconnecting device: ") + errorText(*failure));
        throw *failure;
    }
    // Success needs both status 200 and a literal true in success. Anything else, such as 200 with
    // success false, logs the raw body and returns false.
    if (response->status == 200 && response->body.toObject().value(QStringLiteral("success")) == QJsonValue(true)) {
        logLine(QStringLiteral("✅ [CONNECTION_TRACKING] Device disconnected successfully"));
        co_return true;
    }
    logLine(QStringLiteral("⚠️ [CONNECTION_TRACKING] Failed to disconnect device: ") + QString::fromUtf8(response->rawBody));
    co_return false;
}
