/*
 * Imitates the IP-echo, geolocation and geocoding lookups, answering from the fixtures' network
 * section. The public address and a table of locations keyed by IP are shared by all answers, and
 * setPublicAddress changes them at run time. handle routes by path, and host maps each path under
 * /hosts/<name> onto one of the answer forms.
 */
#include "lookupservices.h"

#include <QJsonArray>
#include <QRegularExpression>

// locations maps an IP to a location object; countries maps a lower-case country name to a
// [latitude, longitude] pair.
LookupServices::LookupServices(const QJsonObject &network)
    : _publicIp(network.value("public_ip").toString()), _locations(network.value("locations").toObject()),
      _countries(network.value("countries").toObject()) {}

// An empty location keeps whatever entry the new IP already had, so switching back to a known
// address restores its location.
void LookupServices::setPublicAddress(const QString &ip, const QJsonObject &location) {
    _publicIp = ip;
    if (!location.isEmpty())
        _locations.insert(ip, location);
}

std::optional<StandinReply> LookupServices::handle(const StandinRequest &request) const {
    const QString &path = request.path;
    // format=json selects an {ip} object over plain text.
    if (path == QLatin1String("/ipify") || path == QLatin1String("/ipify/"))
        return echo(request, request.query.queryItemValue(QStringLiteral("format")) == QLatin1String("json"));
    static const QRegularExpression geoip(QStringLiteral("^/geoip/([^/]+)/json/?$"));
    if (const auto match = geoip.match(path); match.hasMatch())
        return location(match.captured(1), false);
    if (path == QLatin1String("/geocode/search"))
        return geocode(request);
    // The second capture is empty for a bare /hosts/<name>, which the echo branch in host handles.
    static const QRegularExpression hostPath(QStringLiteral("^/hosts/([A-Za-z0-9_-]+)(/.*)?$"));
    if (const auto match = hostPath.match(path); match.hasMatch())
        return host(request, match.captured(1), match.captured(2));
    return std::nullopt;
}

// The request is unused; the plain form ends in a newline.
StandinReply LookupServices::echo(const StandinRequest &, bool json) const {
    if (json)
        return StandinReply::json(200, QJsonObject{{"ip", _publicIp}});
    return StandinReply::text(200, _publicIp.toLatin1() + "\n");
}

// With withStatus, the fixture's location gains status and renamed country and coordinate fields;
// without it, only ip is added. An IP with no known location still gets a 200, whose body reports
// the failure in the matching form.
StandinReply LookupServices::location(const QString &ip, bool withStatus) const {
    const QJsonObject known = _locations.value(ip).toObject();
    if (known.isEmpty()) {
        if (withStatus)
            return StandinReply::json(200, QJsonObject{{"status", "fail"}, {"message", "reserved range"}, {"query", ip}});
        return StandinReply::json(200, QJsonObject{{"ip", ip}, {"error", true}, {"reason", "Reserved IP Address"}});
    }
    QJsonObject answer = known;
    answer.insert("ip", ip);
    if (withStatus) {
        answer.insert("status", "success");
        answer.insert("country", known.value("country_name"));
        answer.insert("countryCode", known.value("country_code"));
        answer.insert("lat", known.value("latitude"));
        answer.insert("lon", known.value("longitude"));
    }
    return StandinReply::json(200, answer);
}

// Unknown IPs get a 200 whose body carries geoplugin_status 404. Coordinates go out as strings, so
// 52.52 becomes "52.52".
StandinReply LookupServices::geoplugin(const QString &ip) const {
    const QJsonObject known = _locations.value(ip).toObject();
    if (known.isEmpty())
        return StandinReply::json(200, QJsonObject{{"geoplugin_request", ip}, {"geoplugin_status", 404}});
    return StandinReply::json(200, QJsonObject{{"geoplugin_request", ip}, {"geoplugin_status", 200},
                                               {"geoplugin_countryName", known.value("country_name")},
                                               {"geoplugin_countryCode", known.value("country_code")},
                                               {"geoplugin_city", known.value("city")},
                                               {"geoplugin_latitude", QString::number(known.value("latitude").toDouble())},
                                               {"geoplugin_longitude", QString::number(known.value("longitude").toDouble())}});
}

// The order matters: /search applies to every host, and /ip is special only for httpbin. So
// /hosts/httpbin/ip gets {origin} while /hosts/x/ip gets plain text. Anything unmatched is a
// plain-text 404.
StandinReply LookupServices::host(const StandinRequest &request, const QString &name, const QString &rest) const {
    if (rest == QLatin1String("/search"))
        return geocode(request);
    if (name == QLatin1String("httpbin") && rest == QLatin1String("/ip"))
        return StandinReply::json(200, QJsonObject{{"origin", _publicIp}});
    if (rest.isEmpty() || rest == QLatin1String("/"))
        return echo(request, request.query.queryItemValue(QStringLiteral("format")) == QLatin1String("json"));
    if (rest == QLatin1String("/ip") || rest == QLatin1String("/ip/"))
        return echo(request, false);
    if (rest == QLatin1String("/json/") || rest == QLatin1String("/json"))
        return location(_publicIp, true);
    // The IP comes from the ip query item, not from the public address.
    if (rest == QLatin1String("/json.gp"))
        return geoplugin(request.query.queryItemValue(QStringLiteral("ip")));
    static const QRegularExpression jsonFirst(QStringLiteral("^/json/([^/]+)$"));
    // Both /json/<ip> and /<ip>/json look up the given IP with the status fields.
    if (const auto match = jsonFirst.match(rest); match.hasMatch())
        return location(match.captured(1), true);
    static const QRegularExpression ipFirst(QStringLiteral("^/([^/]+)/json/?$"));
    if (const auto match = ipFirst.match(rest); match.hasMatch())
        return location(match.captured(1), true);
    return StandinReply::text(404, "Not Found");
}

// q, fully decoded and lower-cased, selects a country, and anything but a two-element pair gives
// an empty array. Coordinates get four decimals, so 52.52 becomes "52.5200". display_name keeps
// q's original case.
StandinReply LookupServices::geocode(const StandinRequest &request) const {
    const QString country = request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    const QJsonArray point = _countries.value(country.toLower()).toArray();
    if (point.size() != 2)
        return StandinReply::json(200, QJsonArray{});
    return StandinReply::json(200, QJsonArray{QJsonObject{{"lat", QString::number(point[0].toDouble(), 'f', 4)},
                                                          {"lon", QString::number(point[1].toDouble(), 'f', 4)},
                                                          {"display_name", country}}});
}
