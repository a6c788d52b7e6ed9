/*
 * Finds the public IPv4 address and then its location, and publishes each result as a NetworkInfo
 * record that the views read through properties. Each phase first asks the transport's own
 * service, then walks a fixed list of public services until one gives a usable answer. The
 * location phase is spawned separately so the address shows at once. Every lookup takes a rising
 * stamp, and publish drops results older than the last one published. Lookups start one second
 * after registration, three seconds after a VPN disconnect or a configuration change while
 * connected, and on a manual or forced refresh.
 */
#include "networkcontroller.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/core/appviews.h"
#include "lookuphosts.h"
#include "app/connection/vpncontroller.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

using namespace std::chrono_literals;
using LookupHosts::Host;

namespace {

// Appends a path to the host's resolved base, which never ends in a slash.
QString address(Host host, const QString &path = {}) { return LookupHosts::url(host) + path; }

// A 429 answer. The status decides when the failure carries one: its text names the address,
// whose port may itself contain "429".
bool isTooManyRequests(const std::exception &error) {
    // A real status decides on its own, so a 503 from an address whose port contains 429 is not a
    // rate limit. Only when there is no status is the text searched.
    if (auto *http = dynamic_cast<const HttpError *>(&error); http && http->status() != 0)
        return http->status() == 429;
    return errorText(error).contains(QLatin1String("429"));
}

QJsonValue textOrDefault(const QJsonObject &map, const QStringList &keys, const QString &fallback) {
    // Gives the text of the first present key, or the fallback. The lambda builds the AppError
    // used when that value is not text, and it names the first key.
    return JsonFields::stringOr(JsonFields::firstPresent(map, keys), fallback, [&] {
        return AppError(QStringLiteral("Location value \"%1\" is not text").arg(keys.first()));
    });
}

QJsonValue numberOrNull(const QJsonObject &map, const QStringList &keys) {
    const QJsonValue value = JsonFields::firstPresent(map, keys);
    // Only JSON numbers pass, so a text such as "52.5" or a missing key becomes null.
    return value.isDouble() ? value : QJsonValue(QJsonValue::Null);
}

std::optional<QJsonObject> objectFrom(const QJsonValue &value) {
    // An empty object is treated as no answer.
    if (value.isObject() && !value.toObject().isEmpty())
        return value.toObject();
    return std::nullopt;
}

std::optional<QJsonObject> objectFrom(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A valid array document yields an empty object here, and so no answer.
    return objectFrom(QJsonValue(document.object()));
}

// The public services' own failure answers: "status":"fail", or an "error" that is not null.
bool reportsFailure(const QJsonObject &object) {
    if (object.value(QStringLiteral("status")).toString() == QLatin1String("fail"))
        return true;
    const QJsonValue error = object.value(QStringLiteral("error"));
    // Any non-null "error" counts as a failure, even false or an empty text.
    return !error.isUndefined() && !error.isNull();
}

QString jsonText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Numbers and booleans come out in text form, for example 12 as "12". An undefined value gives
    // empty text.
    return value.toVariant().toString();
}

void showNetworkError(const QString &text) {
    Notice notice;
    notice.title = QStringLiteral("Network Error");
    notice.text = text;
    notice.background = NoticeColors::error;
    notice.frame();
    AppViews::current().showNotice(notice);
}

} // namespace

NetworkController::NetworkController(std::unique_ptr<NetworkLookupTransport> transport, QObject *parent)
    : Registrable(parent), _transport(std::move(transport)) {}

NetworkController::~NetworkController() = default;

void NetworkController::onInit() {
    // Background detection: the first lookup one second after registration.
    Clock::current().schedule(1s, this, [this] {
        setLoading(true);
        spawn([](QPointer<NetworkController> self) -> QCoro::Task<> {
            try {
                co_await self->fetchNetworkInfo();
            } catch (const std::exception &error) {
                logLine(QStringLiteral("❌ [NETWORK] Background network detection failed: ") + errorText(error));
                // A throw from the first lookup leaves fallback data in place, unless the
                // controller is already gone.
                if (self)
                    self->setFallbackNetworkInfo();
            }
        }(this), QStringLiteral("[NETWORK] start-up lookup"));
    });
    // Listeners are attached right away, independent of the delayed first lookup.
    setupVpnListeners();
}

void NetworkController::setupVpnListeners() {
    VpnController *vpn = ServiceLocator::instance().tryFind<VpnController>();
    // Without a registered VpnController the controller keeps working, but no refresh follows
    // connection changes.
    if (!vpn) {
        logLine(QStringLiteral("❌ [NETWORK] VPN controller not found: VpnController not found. You need to register it first."));
        return;
    }
    connect(vpn, &VpnController::statusChanged, this, [this](VpnStatus status) {
        if (status != VpnStatus::Disconnected)
            return;
        logLine(QStringLiteral("🔄 [NETWORK] VPN disconnected, refreshing network info..."));
        // The lookup runs three seconds later through fetchNetworkInfo, so it is skipped while the
        // rate-limit pause lasts.
        scheduleFetch(3s);
    });
    connect(vpn, &VpnController::currentConfigChanged, this, [this, vpn = QPointer(vpn)] {
        // The QPointer guards against a VPN controller that has gone away. Configuration changes
        // while not connected are ignored.
        if (!vpn || vpn->status() != VpnStatus::Connected)
            return;
        logLine(QStringLiteral("🔄 [NETWORK] Server config changed while connected!"));
        scheduleFetch(3s);
    });
}

void NetworkController::scheduleFetch(std::chrono::milliseconds delay) {
    // Each scheduled lookup is spawned on its own, and overlapping ones are ordered by their
    // stamps in publish.
    Clock::current().schedule(delay, this, [this] { spawn(fetchNetworkInfo(), QStringLiteral("[NETWORK] lookup")); });
}

void NetworkController::refreshNetworkInfo() {
    logLine(QStringLiteral("🔄 [NETWORK] Manual refresh requested"));
    // networkRefreshFinished follows the lookup's end, including an early return during the
    // rate-limit pause.
    spawn(fetchNetworkInfo(), QStringLiteral("[NETWORK] manual refresh"), this, [this] { emit networkRefreshFinished(); });
}

QCoro::Task<> NetworkController::fetchNetworkInfo() {
    // Only normal lookups honour the five-minute pause, while forced ones go straight to lookup.
    if (isRateLimited()) {
        logLine(QStringLiteral("⚠️ [NETWORK] Skipping network fetch - recently rate limited"));
        co_return;
    }
    co_await lookup(Kind::normal);
}

QCoro::Task<> NetworkController::forceRefreshForVPNEstablishment() { co_await lookup(Kind::forced); }

QCoro::Task<> NetworkController::lookup(Kind kind) {
    QPointer self(this);
    const bool forced = kind == Kind::forced;
    // Taken before any await, so a lookup started later always holds a higher stamp even if it
    // finishes first.
    const quint64 stamp = ++_lookupsStarted;
    setLoading(true);
    std::optional<QString> ip;
    QString failure;
    try {
        // No co_await inside a conditional expression: GCC 12 miscompiles it.
        if (forced)
            ip = co_await currentIpWithFallbackForVpn();
        else
            ip = co_await currentIpWithFallback();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // The controller may have been destroyed during the await, and nothing may touch it after
    // that.
    if (!self)
        co_return;
    if (ip && !ip->isEmpty() && isValidIP(*ip)) {
        // Phase 1 publishes the address with loading placeholders and moves the old record to
        // previousNetwork. Loading ends here, before the location is known.
        publish(stamp, NetworkInfo::fromJson(*ip, NetworkInfo::loadingMap()), true);
        setLoading(false);
        // Phase 2 runs detached with the same stamp, so it can replace this record but not one
        // from a newer lookup.
        spawn(locate(kind, stamp, *ip), QStringLiteral("[NETWORK] phase 2"));
        co_return;
    }
    // An empty failure means the services answered but none gave a valid address, so a generic
    // error text is built.
    if (failure.isEmpty()) {
        logLine(QStringLiteral("❌ [NETWORK] Failed to get valid IP address"));
        failure = AppError(forced ? QStringLiteral("Failed to get valid IP address from all services for VPN")
                                  : QStringLiteral("Failed to get valid IP address from all services"))
                      .text();
    }
    logLine((forced ? QStringLiteral("❌ [NETWORK] Error in VPN network refresh: ")
                    : QStringLiteral("❌ [NETWORK] Error in fetchNetworkInfo: ")) + failure);
    // The notice appears only when there is nothing to display, and an earlier record otherwise
    // stays on screen.
    if (!_currentNetwork)
        showNetworkError(forced ? QStringLiteral("Failed to fetch VPN network information. Please try again.")
                                : QStringLiteral("Failed to fetch network information. Please check your connection."));
    setLoading(false);
}

QCoro::Task<> NetworkController::locate(Kind kind, quint64 stamp, QString ip) {
    QPointer self(this);
    const QString phase = kind == Kind::forced ? QStringLiteral("VPN Phase 2") : QStringLiteral("Phase 2");
    try {
        std::optional<QJsonObject> raw;
        if (kind == Kind::forced)
            raw = co_await geoInfoWithFallbackForVpn(ip);
        else
            raw = co_await geoInfoWithFallback(ip);
        if (!self)
            co_return;
        if (raw && !raw->isEmpty()) {
            // keepPrevious is false here, because phase 2 fills in the record phase 1 wrote.
            // previousNetwork therefore keeps the record from before this lookup.
            publish(stamp, NetworkInfo::fromJson(ip, normalizeGeoData(*raw)), false);
        } else {
            // Without location data, the record still changes from the loading placeholders to the
            // minimal set.
            publish(stamp, NetworkInfo::fromJson(ip, NetworkInfo::minimalMap()), false);
            logLine(QStringLiteral("⚠️ [NETWORK] %1: Set minimal network info for IP: %2").arg(phase, ip));
        }
    } catch (const std::exception &error) {
        // A throw, for example from normalizeGeoData on a non-text country, leaves the phase 1
        // record with its loading placeholders.
        logLine(QStringLiteral("❌ [NETWORK] %1 geo fetch failed: %2 - keeping IP-only info").arg(phase, errorText(error)));
    }
}

void NetworkController::publish(quint64 stamp, const NetworkInfo &info, bool keepPrevious) {
    // Equal stamps pass, which lets phase 2 follow its own phase 1. With lookups 1 and 2 in
    // flight, once 2 has published, any result of 1 is dropped.
    if (stamp < _publishedStamp) {
        logLine(QStringLiteral("ℹ️ [NETWORK] Dropping an older lookup's result"));
        return;
    }
    _publishedStamp = stamp;
    // The first record ever published has nothing to move into previousNetwork.
    if (keepPrevious && _currentNetwork) {
        _previousNetwork = _currentNetwork;
        emit previousNetworkChanged();
    }
    // The change signal fires only when the record actually differs.
    if (_currentNetwork != info) {
        _currentNetwork = info;
        emit currentNetworkChanged();
    }
}

void NetworkController::setFallbackNetworkInfo() {
    // This is written without a stamp check, so it replaces whatever record is present.
    _currentNetwork = NetworkInfo::fallback();
    emit currentNetworkChanged();
    setLoading(false);
    logLine(QStringLiteral("⚠️ [NETWORK] Set fallback network info"));
}

bool NetworkController::isRateLimited() const {
    if (!_lastRateLimitTime.isValid())
        return false;
    // Whole minutes elapsed, rounded down: 299 seconds gives 4 and still blocks, while 300 gives 5
    // and does not.
    const qint64 minutes = _lastRateLimitTime.secsTo(Clock::current().now()) / 60;
    return minutes < 5;
}

QCoro::Task<std::optional<QString>> NetworkController::currentIpWithFallback() {
    QPointer self(this);
    try {
        const QJsonValue body = co_await _transport->mainCurrentIp();
        const QJsonValue ip = body.toObject().value(QStringLiteral("ip"));
        // A missing or null "ip" falls through to the public services. A number or object is an
        // error, logged below like any other failure of the main service.
        if (!ip.isUndefined() && !ip.isNull() && !ip.isString())
            throw AppError(QStringLiteral("\"ip\" is not text"));
        if (!ip.toString().isEmpty() && isValidIP(ip.toString()))
            co_return ip.toString();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [NETWORK] Main API service failed: ") + errorText(error));
    }
    // Timeouts shrink with each attempt: 8, 6, 4 and 4 seconds.
    const QList<Service> services{
        {QStringLiteral("ipify"), address(Host::IpifyPrimary, QStringLiteral("?format=json")), progressiveTimeout(0)},
        {QStringLiteral("ipify (second host)"), address(Host::IpifySecondary, QStringLiteral("?format=json")), progressiveTimeout(1)},
        {QStringLiteral("ipinfo"), address(Host::IpInfo, QStringLiteral("/ip")), progressiveTimeout(2)},
        {QStringLiteral("icanhazip"), address(Host::IcanHazIp), progressiveTimeout(3)},
    };
    for (const Service &service : services) {
        if (!self)
            co_return std::nullopt;
        bool rateLimited = false;
        try {
            const QByteArray body = co_await _transport->get(service.url, service.timeout);
            const std::optional<QString> ip = addressFromBody(body);
            if (ip && !ip->isEmpty() && isValidIP(*ip))
                co_return ip;
            logLine(QStringLiteral("❌ [NETWORK] Invalid IP from %1: %2").arg(service.name, ip.value_or(QString())));
        } catch (const std::exception &error) {
            const QString text = errorText(error);
            // Either test marks a rate limit. Here it only delays the next service by five seconds
            // and does not start the five-minute pause.
            if (isTooManyRequests(error) || text.contains(QLatin1String("Too Many Requests"))) {
                logLine(QStringLiteral("⚠️ [NETWORK] Rate limited on %1, waiting before next service...").arg(service.name));
                rateLimited = true;
            } else if (text.contains(QLatin1String("timeout"), Qt::CaseInsensitive)) {
                logLine(QStringLiteral("⏰ [NETWORK] Timeout on %1, trying next immediately...").arg(service.name));
            } else {
                logLine(QStringLiteral("❌ [NETWORK] Service %1 failed: %2").arg(service.name, text));
            }
        }
        if (rateLimited)
            co_await Clock::current().sleep(5s);
    }
    logLine(QStringLiteral("❌ [NETWORK] All IP services failed"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NetworkController::currentIpWithFallbackForVpn() {
    QPointer self(this);
    // The forced list uses different services, each with a fixed five-second timeout, and has no
    // main service or rate-limit handling.
    const QList<Service> services{
        {QStringLiteral("httpbin"), address(Host::HttpBin, QStringLiteral("/ip")), 5s},
        {QStringLiteral("ipify"), address(Host::IpifyPrimary, QStringLiteral("?format=json")), 5s},
        {QStringLiteral("ipapi.co"), address(Host::IpApiCo, QStringLiteral("/ip/")), 5s},
        {QStringLiteral("ip-api"), address(Host::IpApi, QStringLiteral("/json/")), 5s},
        {QStringLiteral("ifconfig"), address(Host::IfConfig, QStringLiteral("/ip")), 5s},
    };
    for (const Service &service : services) {
        if (!self)
            co_return std::nullopt;
        try {
            const QByteArray body = co_await _transport->get(service.url, service.timeout);
            const std::optional<QString> ip = addressFromBody(body);
            if (ip && !ip->isEmpty() && isValidIP(*ip))
                co_return ip;
            logLine(QStringLiteral("❌ [NETWORK] VPN IP service %1 failed: invalid IP %2").arg(service.name, ip.value_or(QString())));
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ [NETWORK] VPN IP service %1 failed: %2").arg(service.name, errorText(error)));
        }
    }
    logLine(QStringLiteral("❌ [NETWORK] All VPN IP services failed"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> NetworkController::geoInfoWithFallback(QString ip) {
    QPointer self(this);
    try {
        const QJsonValue answer = co_await _transport->mainGeoInfo(ip);
        // A non-object or empty answer falls through to the public services without an error.
        if (const auto object = objectFrom(answer))
            co_return object;
    } catch (const std::exception &error) {
        const QString text = errorText(error);
        logLine(QStringLiteral("❌ [NETWORK] Main geo service failed: ") + text);
        // Only a 429 from the main location service starts the pause here. self is checked because
        // the controller may be gone after the await.
        if (isTooManyRequests(error) && self) {
            _lastRateLimitTime = Clock::current().now();
            logLine(QStringLiteral("⚠️ [NETWORK] Main geo service rate limited - will wait 5 minutes"));
        }
    }
    if (!self)
        co_return std::nullopt;
    const QList<Service> services{
        {QStringLiteral("ip-api"), address(Host::IpApi, QStringLiteral("/json/") + ip), 5s},
        {QStringLiteral("ipinfo"), address(Host::IpInfo, QLatin1Char('/') + ip + QStringLiteral("/json")), 5s},
        {QStringLiteral("geoplugin"), address(Host::GeoPlugin, QStringLiteral("/json.gp?ip=") + ip), 5s},
        {QStringLiteral("ipapi.co"), address(Host::IpApiCo, QLatin1Char('/') + ip + QStringLiteral("/json/")), 5s},
    };
    const auto found = co_await askGeoServices(services, Kind::normal);
    if (!found)
        logLine(QStringLiteral("❌ [NETWORK] All geo services failed"));
    co_return found;
}

QCoro::Task<std::optional<QJsonObject>> NetworkController::geoInfoWithFallbackForVpn(QString ip) {
    // The forced list leaves out ipinfo and asks ipapi.co without a trailing slash.
    const QList<Service> services{
        {QStringLiteral("ip-api"), address(Host::IpApi, QStringLiteral("/json/") + ip), 5s},
        {QStringLiteral("ipapi.co"), address(Host::IpApiCo, QLatin1Char('/') + ip + QStringLiteral("/json")), 5s},
        {QStringLiteral("geoplugin"), address(Host::GeoPlugin, QStringLiteral("/json.gp?ip=") + ip), 5s},
    };
    const auto found = co_await askGeoServices(services, Kind::forced);
    if (!found)
        logLine(QStringLiteral("❌ [NETWORK] All VPN geo services failed"));
    co_return found;
}

QCoro::Task<std::optional<QJsonObject>> NetworkController::askGeoServices(QList<Service> services, Kind kind) {
    QPointer self(this);
    for (const Service &service : services) {
        if (!self)
            co_return std::nullopt;
        try {
            const QByteArray body = co_await _transport->get(service.url, service.timeout);
            const std::optional<QJsonObject> object = objectFrom(body);
            if (!object) {
                logLine(QStringLiteral("❌ [NETWORK] Invalid geo data from ") + service.name);
            } else if (reportsFailure(*object)) {
                // The logged message prefers "message" over "error". When neither exists, the
                // value is undefined and the log shows empty text.
                const QJsonValue message = object->contains(QStringLiteral("message")) ? object->value(QStringLiteral("message"))
                                                                                       : object->value(QStringLiteral("error"));
                logLine(QStringLiteral("❌ [NETWORK] Service %1 returned error: %2").arg(service.name, jsonText(message)));
            } else {
                co_return object;
            }
        } catch (const std::exception &error) {
            const QString text = errorText(error);
            logLine(QStringLiteral("❌ [NETWORK] Geo service %1 failed: %2").arg(service.name, text));
            // Forced lookups never start the five-minute pause.
            if (kind == Kind::normal && isTooManyRequests(error) && self) {
                _lastRateLimitTime = Clock::current().now();
                logLine(QStringLiteral("⚠️ [NETWORK] Geo service %1 rate limited - will wait 5 minutes").arg(service.name));
            }
        }
    }
    co_return std::nullopt;
}

bool NetworkController::isValidIP(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3}\\.){3}\\d{1,3}$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return false;
    for (const QString &group : trimmed.split(QLatin1Char('.')))
        if (group.toInt() > 255)
            return false;
    return true;
}

std::chrono::milliseconds NetworkController::progressiveTimeout(int attempt) {
    // Attempt 0 gives a factor of 1.0 and 8 s, and attempt 1 gives 0.75 and 6 s. Attempts 2 and
    // later are clamped to 0.5 and 4 s, and a negative attempt is clamped to 8 s.
    const double factor = std::clamp(1.0 - 0.25 * attempt, 0.5, 1.0);
    return std::chrono::seconds(qint64(std::ceil(factor * 8)));
}

std::optional<QString> NetworkController::addressFromBody(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Text that is not JSON is taken as a plain address, trimmed, and the caller judges whether it
    // is valid.
    if (error.error != QJsonParseError::NoError)
        return QString::fromUtf8(body).trimmed();
    // A JSON array gives no address.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue ip = object.value(QStringLiteral("ip"));
    if (!ip.isUndefined() && !ip.isNull())
        return jsonText(ip);
    const QJsonValue origin = object.value(QStringLiteral("origin"));
    if (!origin.isUndefined() && !origin.isNull())
        return jsonText(origin);
    // An object with neither key gives empty text, which callers treat as no address.
    return QString();
}

QJsonObject NetworkController::normalizeGeoData(const QJsonObject &raw) {
    QJsonObject normalized;
    normalized.insert(QStringLiteral("country_name"),
                      textOrDefault(raw, {QStringLiteral("country_name"), QStringLiteral("country"), QStringLiteral("geoplugin_countryName")},
                                    QStringLiteral("Unknown")));
    const QJsonValue code = JsonFields::firstPresent(raw, {QStringLiteral("country_code"), QStringLiteral("countryCode"),
                                                QStringLiteral("geoplugin_countryCode")});
    // A missing country code is allowed and becomes "XX". A code of any length other than two,
    // such as "DEU", also gives "XX", while "de" gives "DE".
    if (!code.isUndefined() && !code.isString())
        throw AppError(QStringLiteral("Location value \"country_code\" is not text"));
    normalized.insert(QStringLiteral("country_code"),
                      code.toString().size() == 2 ? code.toString().toUpper() : QStringLiteral("XX"));
    normalized.insert(QStringLiteral("city"),
                      textOrDefault(raw, {QStringLiteral("city"), QStringLiteral("geoplugin_city")}, QStringLiteral("Unknown")));
    // Coordinates keep only JSON numbers, so coordinates given as text become null.
    normalized.insert(QStringLiteral("lat"),
                      numberOrNull(raw, {QStringLiteral("lat"), QStringLiteral("latitude"), QStringLiteral("geoplugin_latitude")}));
    normalized.insert(QStringLiteral("lon"), numberOrNull(raw, {QStringLiteral("lon"), QStringLiteral("lng"), QStringLiteral("longitude"),
                                                                QStringLiteral("geoplugin_longitude")}));
    return normalized;
}

void NetworkController::setLoading(bool loading) {
    // Emits only when the flag actually changes.
    if (_isLoading == loading)
        return;
    _isLoading = loading;
    emit isLoadingChanged(loading);
}

QVariant NetworkController::currentNetworkValue() const {
    // An absent record reaches the views as an invalid QVariant.
    return _currentNetwork ? QVariant::fromValue(*_currentNetwork) : QVariant();
}

QVariant NetworkController::previousNetworkValue() const {
    return _previousNetwork ? QVariant::fromValue(*_previousNetwork) : QVariant();
}
