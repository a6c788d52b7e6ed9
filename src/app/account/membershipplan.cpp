/*
 * Converts membership plans between JSON and MembershipPlan values in two directions.
 * fromApiResponse reads the backend form through the JsonFields text helpers, tidies the price
 * texts, and fills in defaults for features, the website path and the sort order. fromJson reads
 * back what toJson writes and throws AppError as soon as a value has the wrong JSON type, so a
 * damaged cache entry surfaces as an error instead of a half-filled plan.
 */
#include "membershipplan.h"

#include "app/core/apperror.h"
#include "plancatalogue.h"
#include "app/core/jsonfields.h"

#include <QHash>
#include <QJsonArray>

namespace {
AppError wrongType(const QString &key) {
    return AppError(QStringLiteral("Membership plan field \"%1\" has the wrong type").arg(key));
}

QString cachedString(const QJsonObject &json, const char *key) {
    return JsonFields::stringOr(json.value(QLatin1String(key)), QString(), [key] { return wrongType(QLatin1String(key)); });
}
} // namespace

MembershipPlan MembershipPlan::fromApiResponse(const QJsonObject &json) {
    Fields f;
    f.id = JsonFields::textAt(json, "id");
    f.name = JsonFields::textAt(json, "name");
    f.duration = JsonFields::textAt(json, "duration");
    f.price = _formatPrice(JsonFields::textAt(json, "price"));
    const QString original = JsonFields::textAt(json, "original_price");
    // originalPrice stays unset when the backend text is empty, so the view can tell "no discount"
    // from a price.
    if (!original.isEmpty())
        f.originalPrice = _formatPrice(original);
    const QJsonValue features = json.value(QLatin1String("features"));
    if (features.isArray()) {
        for (const QJsonValue &feature : features.toArray())
            f.features.append(JsonFields::textForm(feature));
    } else {
        // A missing or non-array "features" gets the five default features; an array keeps every
        // element in text form, whatever its type.
        f.features = _getDefaultFeatures();
    }
    // Only a JSON true marks the plan popular; the string "true" or the number 1 leave it false.
    f.isPopular = json.value(QLatin1String("is_popular")) == QJsonValue(true);
    // product_url wins over website_url. With neither present the path is derived from the id,
    // e.g. "PREMIUM_YEARLY" gives "/product/premium-yearly".
    if (!JsonFields::isAbsent(json.value(QLatin1String("product_url"))))
        f.websiteUrl = JsonFields::textAt(json, "product_url");
    else if (!JsonFields::isAbsent(json.value(QLatin1String("website_url"))))
        f.websiteUrl = JsonFields::textAt(json, "website_url");
    else
        f.websiteUrl = QStringLiteral("/product/") + f.id.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const QJsonValue sort = json.value(QLatin1String("sort_order"));
    bool ok = false;
    // An absent sort_order parses as "0" and so yields 0. Text that does not parse as an integer,
    // e.g. "abc", falls back to the catalogue tier for the id.
    const int order = (JsonFields::isAbsent(sort) ? QStringLiteral("0") : JsonFields::textForm(sort)).toInt(&ok);
    f.sortOrder = ok ? order : _getSortOrderFromId(f.id);
    return MembershipPlan(std::move(f));
}

MembershipPlan MembershipPlan::fromJson(const QJsonObject &json) {
    Fields f;
    f.id = cachedString(json, "id");
    f.name = cachedString(json, "name");
    f.duration = cachedString(json, "duration");
    f.price = cachedString(json, "price");
    const QJsonValue original = json.value(QLatin1String("originalPrice"));
    if (!JsonFields::isAbsent(original)) {
        if (!original.isString())
            throw wrongType(QStringLiteral("originalPrice"));
        f.originalPrice = original.toString();
    }
    const QJsonValue features = json.value(QLatin1String("features"));
    if (!JsonFields::isAbsent(features)) {
        if (!features.isArray())
            throw wrongType(QStringLiteral("features"));
        for (const QJsonValue &feature : features.toArray()) {
            if (!feature.isString())
                throw wrongType(QStringLiteral("features"));
            f.features.append(feature.toString());
        }
    }
    const QJsonValue popular = json.value(QLatin1String("isPopular"));
    if (!JsonFields::isAbsent(popular)) {
        if (!popular.isBool())
            throw wrongType(QStringLiteral("isPopular"));
        f.isPopular = popular.toBool();
    }
    f.websiteUrl = cachedString(json, "websiteUrl");
    const QJsonValue sort = json.value(QLatin1String("sortOrder"));
    if (!JsonFields::isAbsent(sort)) {
        // Rejects a sortOrder that is not an exact integer or does not fit in int, before the
        // narrowing cast below.
        const auto order = JsonFields::exactInteger(sort);
        if (!order || *order < std::numeric_limits<int>::min() || *order > std::numeric_limits<int>::max())
            throw wrongType(QStringLiteral("sortOrder"));
        f.sortOrder = int(*order);
    }
    return MembershipPlan(std::move(f));
}

OrderedJson MembershipPlan::toJson() const {
    OrderedJson::Array features;
    for (const QString &feature : _f.features)
        features.emplace_back(feature);
    // An unset originalPrice is written as JSON null.
    return OrderedJson::object({
        {"id", _f.id},
        {"name", _f.name},
        {"duration", _f.duration},
        {"price", _f.price},
        {"originalPrice", _f.originalPrice ? OrderedJson(*_f.originalPrice) : OrderedJson()},
        {"features", OrderedJson(std::move(features))},
        {"isPopular", _f.isPopular},
        {"websiteUrl", _f.websiteUrl},
        {"sortOrder", _f.sortOrder},
    });
}

// Entities are decoded first, so "&#36;9" becomes "$9" and is returned unchanged by the prefix
// check. Otherwise only digits and dots are kept: "19.9 USD" gives "19.9", then "$19.90". If that
// fails to parse (no digits, or "1.2.3"), the decoded text is returned with a "$" prefix.
QString MembershipPlan::_formatPrice(const QString &price) {
    if (price.isEmpty())
        return QStringLiteral("$0.00");
    QString result = price;
    static const std::pair<const char *, const char *> entities[] = {
        {"&#36;", "$"}, {"&dollar;", "$"}, {"&#8364;", "€"}, {"&euro;", "€"}, {"&#163;", "£"},
        {"&pound;", "£"}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
    };
    for (const auto &[entity, character] : entities)
        result.replace(QString::fromUtf8(entity), QString::fromUtf8(character));
    if (result.startsWith(QLatin1Char('$')) || result.startsWith(QString::fromUtf8("€")) ||
        result.startsWith(QString::fromUtf8("£")))
        return result;
    QString number;
    for (const QChar ch : result)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('.'))
            number.append(ch);
    bool ok = false;
    const double value = number.toDouble(&ok);
    return QStringLiteral("$") + (ok ? QString::number(value, 'f', 2) : result);
}

int MembershipPlan::_getSortOrderFromId(const QString &id) {
    const int tier = PlanCatalogue::listedTier(id);
    // A non-positive tier, meaning the id is not listed, becomes 99 so unknown plans sort after
    // the listed ones.
    return tier > 0 ? tier : 99;
}

QStringList MembershipPlan::_getDefaultFeatures() {
    return {"Unlimited VPN access", "All server locations", "No ads", "Priority support", "Multiple device support"};
}

QString MembershipPlan::toString() const {
    return QStringLiteral("MembershipPlan(id: %1, name: %2, price: %3, isPopular: %4)")
        .arg(_f.id, _f.name, _f.price, _f.isPopular ? QStringLiteral("true") : QStringLiteral("false"));
}

// Mixes the same three fields that operator== compares, so equal plans always hash equally.
size_t qHash(const MembershipPlan &plan, size_t seed) {
    return seed ^ qHash(plan.id()) ^ qHash(plan.name()) ^ qHash(plan.price());
}
