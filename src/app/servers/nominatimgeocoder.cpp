/*
 * Looks up a country's coordinates from a search service through an HttpClient that the
 * constructor sets up with a base URL, 5 s time-outs and a User-Agent request step. coordinates
 * asks for at most one match in JSON form and reads its "lat" and "lon" text fields. Every
 * failure, whether in transport, format or number parsing, is caught, logged and turned into none,
 * so callers never see an exception.
 */
#include "nominatimgeocoder.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/networkinfo/lookuphosts.h"
#include "app/backend/httpclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace {
// Used for each of the connect, send and receive time-outs.
constexpr milliseconds kTimeout{5000};

// Runs before every request: it sets the User-Agent header and returns no response of its own, so
// the request goes on.
QCoro::Task<std::optional<HttpResponse>> userAgentStep(HttpRequest &request) {
    request.setHeader("User-Agent", "HalvoVPN/1.0");
    co_return std::nullopt;
}

// The service sends coordinates as text: "48.85" gives 48.85, while a missing key, a number value
// or "abc" throws AppError. The throw reaches the catch in coordinates.
double coordinate(const QJsonObject &place, const char *key) {
    const QJsonValue value = place.value(QLatin1String(key));
    if (!value.isString())
        throw AppError(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!ok)
        throw AppError(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
    return number;
}
} // namespace

// The client is owned by this geocoder and lives as long as it does. The step is added once here,
// so it applies to every search.
NominatimGeocoder::NominatimGeocoder() {
    HttpClient::Options options;
    options.baseUrl = LookupHosts::url(LookupHosts::Host::Nominatim);
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = kTimeout;
    _client = std::make_unique<HttpClient>(options);
    _client->addRequestStep(userAgentStep);
}

NominatimGeocoder::~NominatimGeocoder() = default;

// An empty result list is a normal "not found" and gives none without a log line. Errors of any
// kind are logged with the country name and also give none.
QCoro::Task<std::optional<GeoPoint>> NominatimGeocoder::coordinates(QString country) {
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(country)));
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
        const HttpResponse answer = co_await _client->get(QStringLiteral("/search"), query);
        const QJsonArray places = answer.body.toArray();
        if (places.isEmpty())
            co_return std::nullopt;
        const QJsonObject place = places.first().toObject();
        co_return GeoPoint{coordinate(place, "lat"), coordinate(place, "lon")};
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [SERVERS] Error getting coordinates for %1: %2").arg(country, errorText(error)));
    }
    co_return std::nullopt;
}
