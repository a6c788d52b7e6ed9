/*
 * Reads JSON values tolerantly, never casting a double that does not fit into an integer.
 * exactInteger decides whether a number is an integer from the variant type Qt gives it;
 * lenientInteger and textForm both try it before falling back to doubles or strings.
 */
#include "jsonfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>
#include <cmath>

namespace JsonFields {

// Null counts as absent, so {"a": null, "b": 2} with keys a, b yields 2.
QJsonValue firstPresent(const QJsonObject &map, const QStringList &keys) {
    for (const QString &key : keys) {
        const QJsonValue value = map.value(key);
        if (!isAbsent(value))
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<qint64> exactInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const QVariant number = value.toVariant();
    // Only a number that Qt holds as an integer qualifies; 2.5 arrives as a Double variant and
    // gives none.
    if (number.typeId() == QMetaType::LongLong || number.typeId() == QMetaType::Int)
        return number.toLongLong();
    return std::nullopt;
}

qint64 lenientInteger(const QJsonValue &value) {
    if (const auto integer = exactInteger(value))
        return *integer;
    if (value.isDouble()) {
        // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2, while 1e19 lies beyond the
        // range and gives 0.
        const double number = std::trunc(value.toDouble());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(number) || number >= limit || number < -limit)
            return 0;
        return qint64(number);
    }
    if (value.isString()) {
        bool ok = false;
        // Surrounding spaces are trimmed: " 42 " gives 42, while "4.5" fails to parse and gives 0.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

QString textForm(const QJsonValue &value, int fractionDigits) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        if (const auto integer = exactInteger(value))
            return QString::number(*integer);
        // With the default digits, 0.1 is written as "0.1" rather than a longer expansion.
        return QString::number(value.toDouble(), 'g', fractionDigits);
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: return QString();
    }
}

QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("Null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("num");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::Object: return QStringLiteral("Map");
    default: return QStringLiteral("Undefined");
    }
}

} // namespace JsonFields
