/*
 * Builds NetworkInfo records from location maps whose keys differ from one lookup service to
 * another. fromJson reads the three texts with fixed fallbacks and reads the coordinates through
 * lists of alias keys. loadingMap and minimalMap give the placeholder maps, and fallback runs
 * minimalMap through fromJson, so the fallback record is built by the same code path as a real
 * answer.
 */
#include "networkinfo.h"

#include "app/core/apperror.h"
#include "app/core/jsonfields.h"

#include <QStringList>

namespace {
// Builds the AppError only when JsonFields::stringOr finds a value of the wrong kind; the error
// names the offending key.
QString textOr(const QJsonObject &map, const QString &key, const QString &fallback) {
    return JsonFields::stringOr(map.value(key), fallback,
                                [&] { return AppError(QStringLiteral("NetworkInfo: \"%1\" is not text").arg(key)); });
}

// Only JSON numbers count, so a coordinate sent as text, such as "52.5", gives none rather than a
// parsed value.
std::optional<double> numberOf(const QJsonValue &value) {
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}
} // namespace

NetworkInfo::NetworkInfo(QString ip, QString countryName, QString countryCode, QString city,
                         std::optional<double> latitude, std::optional<double> longitude)
    : _ip(std::move(ip)), _countryName(std::move(countryName)), _countryCode(std::move(countryCode)),
      _city(std::move(city)), _latitude(latitude), _longitude(longitude) {}

// Missing texts become "Unknown", "XX" and "Unknown". A coordinate stays none when none of its
// aliases holds a number.
NetworkInfo NetworkInfo::fromJson(const QString &ip, const QJsonObject &map) {
    return NetworkInfo(ip, textOr(map, QStringLiteral("country_name"), QStringLiteral("Unknown")),
                       textOr(map, QStringLiteral("country_code"), QStringLiteral("XX")),
                       textOr(map, QStringLiteral("city"), QStringLiteral("Unknown")), extractLatitude(map),
                       extractLongitude(map));
}

std::optional<double> NetworkInfo::extractLatitude(const QJsonObject &map) {
    // Aliases go to JsonFields::firstPresent in this order, so a map with both "lat" and
    // "latitude" is read through the "lat" entry.
    return numberOf(JsonFields::firstPresent(map, {QStringLiteral("lat"), QStringLiteral("latitude"),
                                       QStringLiteral("geoplugin_latitude")}));
}

std::optional<double> NetworkInfo::extractLongitude(const QJsonObject &map) {
    return numberOf(JsonFields::firstPresent(map, {QStringLiteral("lon"), QStringLiteral("lng"), QStringLiteral("longitude"),
                                       QStringLiteral("geoplugin_longitude")}));
}

// Placeholder texts for the views while the lookup runs. It has no coordinate keys, so fromJson on
// it gives none for both.
QJsonObject NetworkInfo::loadingMap() {
    return QJsonObject{{"country_name", "Loading..."}, {"city", "Loading..."}, {"country_code", "XX"}};
}

QJsonObject NetworkInfo::minimalMap() {
    return QJsonObject{{"country_name", "Unknown"}, {"city", "Unknown"}, {"country_code", "XX"}};
}

NetworkInfo NetworkInfo::fallback() { return fromJson(QStringLiteral("Unknown"), minimalMap()); }
