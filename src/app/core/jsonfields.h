#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <QString>
#include <optional>

// Tolerant readers for values of backend and cache JSON. QJsonValue holds every number as
// a double: these tell an integer from a fraction and never cast a double that does not
// fit into an integer (such a number reads as 0, or as "not an integer").
namespace JsonFields {

// Absent (undefined) or null.
inline bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

// A string as it is; fallback when absent; any other type raises wrongType().
template <class MakeError> QString stringOr(const QJsonValue &value, const QString &fallback, MakeError wrongType) {
    if (isAbsent(value))
        return fallback;
    if (!value.isString())
        throw wrongType();
    return value.toString();
}

// The first value among keys that is not absent; undefined when every one is.
QJsonValue firstPresent(const QJsonObject &map, const QStringList &keys);

// The number as a whole integer when the JSON holds one; none for a fraction or any other type.
std::optional<qint64> exactInteger(const QJsonValue &value);

// An integer read leniently: an integer as it is, a fraction truncated toward zero, a text
// parsed as an integer; anything else, a text that does not parse and a number beyond the
// integer range give 0.
qint64 lenientInteger(const QJsonValue &value);

// A string unchanged, a number or boolean in its written form, an object or array as compact
// JSON; "" for absent values. A fraction is written with fractionDigits significant digits,
// by default the fewest that read back the same number.
QString textForm(const QJsonValue &value, int fractionDigits = QLocale::FloatingPointShortest);

// The JSON type's name as the backend's own code names it ("Map", "List", "String", ...).
QString typeName(const QJsonValue &value);

// textForm of the value under key.
inline QString textAt(const QJsonObject &json, const char *key) { return textForm(json.value(QLatin1String(key))); }

} // namespace JsonFields
