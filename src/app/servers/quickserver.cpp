/*
 * Turns server records into QuickServer values and answers the checks and display questions the
 * server list asks of them. fromJson reads the backend form leniently: the country code comes from
 * the country name and the quality from several words or a score. fromCachedJson reads back
 * exactly what toJson writes. Both share commonFields and throw AppError for a field of the wrong
 * type. The config's share link is decoded once in the constructor; hasValidProtocolConfig and
 * isCompatibleWithCurrentPlatform then decide whether a server may be listed, and equality and
 * qHash use the same five fields.
 */
#include "quickserver.h"

#include "app/core/apperror.h"
#include "app/core/base64text.h"
#include "app/connection/tunnel/vmesslink.h"
#include "app/core/jsonfields.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {
// The only platform isCompatibleWithCurrentPlatform checks against, so only V2Ray servers pass it.
const QString kClientPlatform = QStringLiteral("windows");

// Message for a field whose JSON type is wrong, e.g. Server field "priority" is not an integer.
AppError wrongType(const QString &key, const QString &expected) {
    return AppError(QStringLiteral("Server field \"%1\" is not %2").arg(key, expected));
}

// A string when present; fallback when absent or null; any other type fails the record.
QString stringField(const QJsonObject &json, const QString &key, const QString &fallback) {
    return JsonFields::stringOr(json.value(key), fallback, [&] { return wrongType(key, QStringLiteral("a string")); });
}

// "ID" is tried before "id", so a record holding both uses "ID". A number becomes its text form,
// an object or array throws, and a record with neither key gets an empty id.
QString idField(const QJsonObject &json) {
    for (const QString &key : {QStringLiteral("ID"), QStringLiteral("id")}) {
        const QJsonValue value = json.value(key);
        if (JsonFields::isAbsent(value))
            continue;
        if (value.isObject() || value.isArray())
            throw wrongType(key, QStringLiteral("a string or number"));
        return JsonFields::textForm(value);
    }
    return QString();
}

// An absent value gives none; any value that JsonFields::exactInteger rejects fails the whole
// record rather than being dropped.
std::optional<qint64> priorityField(const QJsonObject &json) {
    const QJsonValue value = json.value(QStringLiteral("priority"));
    if (JsonFields::isAbsent(value))
        return std::nullopt;
    const auto integer = JsonFields::exactInteger(value);
    if (!integer)
        throw wrongType(QStringLiteral("priority"), QStringLiteral("an integer"));
    return integer;
}

// Fields shared by the backend and the cache forms.
QuickServer::Fields commonFields(const QJsonObject &json) {
    // Starts from the Fields defaults; the callers then fill countryCode, quality and isActive,
    // which the two forms read differently.
    QuickServer::Fields f;
    f.id = idField(json);
    f.country = stringField(json, QStringLiteral("country"), QStringLiteral("Unknown"));
    f.name = stringField(json, QStringLiteral("name"), QStringLiteral("Unknown Server"));
    f.city = stringField(json, QStringLiteral("city"), QStringLiteral("Unknown"));
    f.ip = stringField(json, QStringLiteral("ip"), QString());
    f.protocol = stringField(json, QStringLiteral("protocol"), QStringLiteral("V2Ray"));
    f.config = stringField(json, QStringLiteral("config"), QString());
    // Lenient on purpose: a malformed is_private counts as false instead of failing the record.
    f.isPrivate = QuickServer::_parseBooleanField(json.value(QStringLiteral("is_private")));
    f.priority = priorityField(json);
    return f;
}

// Keyed by lowercased English country names; _getCountryCode lowercases before the lookup.
const QHash<QString, QString> &countryCodes() {
    static const QHash<QString, QString> table = {
        {"iran", "IR"}, {"singapore", "SG"}, {"usa", "US"}, {"united states", "US"}, {"germany", "DE"},
        {"france", "FR"}, {"japan", "JP"}, {"south korea", "KR"}, {"canada", "CA"}, {"australia", "AU"},
        {"united kingdom", "GB"}, {"netherlands", "NL"}, {"sweden", "SE"}, {"switzerland", "CH"},
        {"turkey", "TR"}, {"hong kong", "HK"}, {"taiwan", "TW"}, {"thailand", "TH"}, {"vietnam", "VN"},
        {"indonesia", "ID"}, {"malaysia", "MY"}, {"philippines", "PH"}, {"india", "IN"},
        {"united arab emirates", "AE"}, {"saudi arabia", "SA"}, {"egypt", "EG"}, {"south africa", "ZA"},
        {"brazil", "BR"}, {"argentina", "AR"}, {"mexico", "MX"}, {"chile", "CL"}, {"russia", "RU"},
        {"ukraine", "UA"}, {"poland", "PL"}, {"italy", "IT"}, {"spain", "ES"}, {"norway", "NO"},
        {"denmark", "DK"}, {"finland", "FI"}, {"austria", "AT"}, {"belgium", "BE"}, {"luxembourg", "LU"},
        {"portugal", "PT"}, {"greece", "GR"}, {"czech republic", "CZ"}, {"hungary", "HU"},
        {"romania", "RO"}, {"bulgaria", "BG"}, {"croatia", "HR"}, {"serbia", "RS"},
        {"bosnia and herzegovina", "BA"}, {"montenegro", "ME"}, {"albania", "AL"},
        {"north macedonia", "MK"}, {"slovenia", "SI"}, {"slovakia", "SK"}, {"estonia", "EE"},
        {"latvia", "LV"}, {"lithuania", "LT"}, {"iceland", "IS"}, {"ireland", "IE"},
        {"new zealand", "NZ"}, {"israel", "IL"}, {"china", "CN"}, {"pakistan", "PK"},
        {"bangladesh", "BD"}, {"sri lanka", "LK"}, {"myanmar", "MM"}, {"cambodia", "KH"}, {"laos", "LA"},
        {"mongolia", "MN"}, {"kazakhstan", "KZ"}, {"uzbekistan", "UZ"}, {"kyrgyzstan", "KG"},
        {"tajikistan", "TJ"}, {"turkmenistan", "TM"}, {"afghanistan", "AF"}, {"georgia", "GE"},
        {"armenia", "AM"}, {"azerbaijan", "AZ"},
    };
    return table;
}
} // namespace

// Good falls through to the final return, and so would any value outside the three enumerators.
QString connectionQualityName(ConnectionQuality quality) {
    switch (quality) {
    case ConnectionQuality::Medium: return QStringLiteral("medium");
    case ConnectionQuality::Poor: return QStringLiteral("poor");
    case ConnectionQuality::Good: break;
    }
    return QStringLiteral("good");
}

QString connectionQualityText(ConnectionQuality quality) {
    return QStringLiteral("ConnectionQuality.") + connectionQualityName(quality);
}

// The backend form has no country code or is_active: the code is derived from the country name,
// and a fetched server is always active.
QuickServer QuickServer::fromJson(const QJsonObject &json) {
    Fields f = commonFields(json);
    f.countryCode = _getCountryCode(f.country);
    f.quality = _parseQuality(json.value(QStringLiteral("quality")));
    f.isActive = true;
    return QuickServer(std::move(f));
}

QuickServer QuickServer::fromCachedJson(const QJsonObject &json) {
    Fields f = commonFields(json);
    // The cache keeps the code it was written with, so it is not derived again here.
    f.countryCode = stringField(json, QStringLiteral("country_code"), QStringLiteral("XX"));
    // Reads the plain names toJson writes; the backend words and scores are not accepted here.
    f.quality = _parseQualityString(json.value(QStringLiteral("quality")));
    const QJsonValue active = json.value(QStringLiteral("is_active"));
    // Absent or null is_active means active; a non-boolean such as "true" fails the record.
    if (JsonFields::isAbsent(active))
        f.isActive = true;
    else if (active.isBool())
        f.isActive = active.toBool();
    else
        throw wrongType(QStringLiteral("is_active"), QStringLiteral("a boolean"));
    return QuickServer(std::move(f));
}

// Key order is fixed so the cache text comes out the same for the same servers. An absent priority
// is written as JSON null, which priorityField reads back as none.
OrderedJson QuickServer::toJson() const {
    return OrderedJson::object({
        {"ID", _f.id},
        {"country", _f.country},
        {"city", _f.city},
        {"ip", _f.ip},
        {"name", _f.name},
        {"protocol", _f.protocol},
        {"config", _f.config},
        {"quality", qualityName()},
        {"is_active", _f.isActive},
        {"is_private", _f.isPrivate},
        {"priority", _f.priority ? OrderedJson(*_f.priority) : OrderedJson()},
        {"country_code", _f.countryCode},
    });
}

// Examples: true, 1, "1", "TRUE" and "yes" give true. The numbers 0 and 2 give false, as do "on",
// null, an absent value, an object and an array.
bool QuickServer::_parseBooleanField(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return JsonFields::exactInteger(value) == 1;
    if (value.isString()) {
        const QString text = value.toString().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes");
    }
    return false;
}

// Examples: "Average" gives Medium and "BAD" gives Poor, while any other text such as "excellent"
// gives Good. The scores 85, 60 and 49 give Good, Medium and Poor. An absent value or a
// non-integer gives Good.
ConnectionQuality QuickServer::_parseQuality(const QJsonValue &value) {
    if (value.isString()) {
        const QString text = value.toString().toLower();
        if (text == QLatin1String("medium") || text == QLatin1String("average") || text == QLatin1String("moderate"))
            return ConnectionQuality::Medium;
        if (text == QLatin1String("poor") || text == QLatin1String("low") || text == QLatin1String("bad"))
            return ConnectionQuality::Poor;
        return ConnectionQuality::Good;
    }
    if (const auto score = JsonFields::exactInteger(value)) {
        if (*score >= 80)
            return ConnectionQuality::Good;
        return *score >= 50 ? ConnectionQuality::Medium : ConnectionQuality::Poor;
    }
    return ConnectionQuality::Good;
}

// Only the exact names "medium" and "poor" (any case) count; "average" or a number gives Good
// here.
ConnectionQuality QuickServer::_parseQualityString(const QJsonValue &value) {
    const QString text = value.isString() ? value.toString().toLower() : QString();
    if (text == QLatin1String("medium"))
        return ConnectionQuality::Medium;
    if (text == QLatin1String("poor"))
        return ConnectionQuality::Poor;
    return ConnectionQuality::Good;
}

// "Germany" gives "DE"; a name not in the table, such as "Atlantis", gives "XX".
QString QuickServer::_getCountryCode(const QString &country) {
    return countryCodes().value(country.toLower(), QStringLiteral("XX"));
}

bool QuickServer::passesV2RayTest() const {
    // The list takes a link only as it stands, without blanks after it (the decoding
    // itself trims them).
    if (!_link.isShareLink() || _f.config.back().isSpace())
        return false;
    // The decoded link must hold "add", "port" and "id" keys; their values are not checked.
    const VmessLink::Decoded &decoded = _link.decoded;
    if (!decoded.ok())
        return false;
    const QJsonObject &link = decoded.object;
    return link.contains(QLatin1String("add")) && link.contains(QLatin1String("port")) &&
           link.contains(QLatin1String("id"));
}

// _f is declared before _link, so _f.config has already been moved in when VmessLink::read runs.
// Swapping the member order would make it read an empty config.
QuickServer::QuickServer(Fields fields) : _f(std::move(fields)), _link(VmessLink::read(_f.config)) {}

// Reuses the link decoded in the constructor rather than decoding the config again.
VpnServer QuickServer::forConnection() const { return VpnServer{_f.id, _f.name, _f.country, _f.ip, _link}; }

// A loose check: the decoded text only has to contain one of the markers anywhere, e.g. any text
// containing "remote".
bool QuickServer::passesOpenVpnTest() const {
    const QString decoded = decodedConfig();
    return !decoded.isEmpty() &&
           (decoded.contains(QLatin1String("client")) || decoded.contains(QLatin1String("remote")) ||
            decoded.contains(QLatin1String("dev tun")) || decoded.contains(QLatin1String("dev tap")));
}

// Needs a config, an ip and a country code before the protocol is looked at. The protocol name is
// compared case-insensitively, and protocols other than V2Ray and OpenVPN fail.
bool QuickServer::hasValidProtocolConfig() const {
    if (_f.config.isEmpty() || _f.ip.isEmpty() || _f.countryCode.isEmpty())
        return false;
    const QString protocol = _f.protocol.toLower();
    if (protocol == QLatin1String("v2ray"))
        return passesV2RayTest();
    if (protocol == QLatin1String("openvpn"))
        return passesOpenVpnTest();
    return false;
}

// Only OpenVPN configs are treated as Base64. When decoding fails, the raw config is returned, so
// passesOpenVpnTest still scans plain-text configs.
QString QuickServer::decodedConfig() const {
    if (_f.protocol.toLower() != QLatin1String("openvpn"))
        return _f.config;
    if (_f.config.isEmpty())
        return QString();
    return Base64Text::decode(_f.config.toLatin1()).value_or(_f.config);
}

// Both must hold: an OpenVPN server can pass hasValidProtocolConfig yet still be filtered out
// here.
bool QuickServer::isCompatibleWithPlatform(const QString &protocol, const QString &platform) {
    return platform == kClientPlatform && protocol.toLower() == QLatin1String("v2ray");
}

bool QuickServer::isCompatibleWithCurrentPlatform() const {
    return isCompatibleWithPlatform(_f.protocol, kClientPlatform);
}

// The country comes first unless it is empty or the "Unknown" default, then the name unless it is
// empty or "Unknown Server", then the city; if all three are empty the result is "Unknown".
QString QuickServer::smartDisplayName() const {
    if (!_f.country.isEmpty() && _f.country.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0)
        return _f.country;
    if (!_f.name.isEmpty() && _f.name.compare(QLatin1String("unknown server"), Qt::CaseInsensitive) != 0)
        return _f.name;
    if (!_f.city.isEmpty())
        return _f.city;
    return QStringLiteral("Unknown");
}

// Each tile label runs through the whole list: the namesakes are pointed at, not copied.
template <class Counted> QString QuickServer::numberedAmong(const QList<QuickServer> &servers, Counted counted) const {
    // Namesakes are found by equal smart display names among the servers that counted accepts,
    // including this one when it is in the list.
    const QString base = smartDisplayName();
    std::vector<const QuickServer *> namesakes;
    for (const QuickServer &server : servers)
        if (counted(server) && server.smartDisplayName() == base)
            namesakes.push_back(&server);
    if (namesakes.size() < 2)
        return base;
    // Ordered by priority when both have one, otherwise by id text. Example: "Germany" with ids
    // "a" (priority 5) and "b" (priority 1) gives "b" the label "Germany 1" and "a" the label
    // "Germany 2".
    std::stable_sort(namesakes.begin(), namesakes.end(), [](const QuickServer *a, const QuickServer *b) {
        if (a->_f.priority && b->_f.priority)
            return *a->_f.priority < *b->_f.priority;
        return a->_f.id < b->_f.id;
    });
    // This server is found by id, so two namesakes with the same id both get the first number, and
    // a server missing from the list keeps the plain name.
    for (size_t i = 0; i < namesakes.size(); ++i)
        if (namesakes[i]->_f.id == _f.id)
            return base + QLatin1Char(' ') + QString::number(qsizetype(i) + 1);
    return base;
}

// Counts every server of the list as a possible namesake.
QString QuickServer::getDisplayNameForUI(const QList<QuickServer> &servers) const {
    return numberedAmong(servers, [](const QuickServer &) { return true; });
}

QString QuickServer::getDisplayNameInCountry(const QList<QuickServer> &servers) const {
    // Country codes are compared case-insensitively, so "de" and "DE" count as the same country.
    return numberedAmong(servers, [this](const QuickServer &other) {
        return other._f.countryCode.compare(_f.countryCode, Qt::CaseInsensitive) == 0;
    });
}

// For logs only; the quality appears as its plain name, e.g. "good".
QString QuickServer::toString() const {
    return QStringLiteral("QuickServer(id: %1, country: %2, server: %3, quality: %4, ip: %5, private: %6)")
        .arg(_f.id, _f.country, _f.name, qualityName(), _f.ip,
             _f.isPrivate ? QStringLiteral("true") : QStringLiteral("false"));
}

// Name, country, city, protocol, quality, isActive and priority are left out, so two records
// differing only in those compare equal.
bool QuickServer::operator==(const QuickServer &other) const {
    return _f.id == other._f.id && _f.countryCode == other._f.countryCode && _f.ip == other._f.ip &&
           _f.config == other._f.config && _f.isPrivate == other._f.isPrivate;
}

size_t qHash(const QuickServer &server, size_t seed) {
    // Hashes the same five fields operator== compares, so equal servers always hash alike in a
    // QHash or QSet.
    return qHashMulti(seed, server.id(), server.countryCode(), server.ip(), server.config(), server.isPrivate());
}
