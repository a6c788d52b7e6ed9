/*
 * Produces short labels for logged JSON: a type word, a size, and the distinct protocols of a
 * server list.
 */
#include "jsonsummary.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>

namespace JsonSummary {

QString kindName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("list");
    case QJsonValue::Object: return QStringLiteral("map");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

// Strings, numbers and other scalars count as 0 entries.
int entryCount(const QJsonValue &body) {
    if (body.isArray())
        return int(body.toArray().size());
    if (body.isObject())
        return int(body.toObject().size());
    return 0;
}

QString protocolsOf(const QJsonValue &body) {
    QStringList protocols;
    // A body that is not an array gives an empty list and so "".
    // [{"protocol":"udp"},{"protocol":"tcp"},{"protocol":"udp"}] gives "udp, tcp"; an entry
    // without a protocol adds one empty text.
    for (const QJsonValue &entry : body.toArray()) {
        const QString protocol = entry.toObject().value(QStringLiteral("protocol")).toVariant().toString();
        if (!protocols.contains(protocol))
            protocols.append(protocol);
    }
    return protocols.join(QStringLiteral(", "));
}

} // namespace JsonSummary
