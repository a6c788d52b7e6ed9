/*
 * Converts between OrderedJson and Qt's JSON values, and writes OrderedJson as JSON text itself so
 * that object members come out in the order they were set. write() recurses through the variant.
 * It uses writeString for every string and key, and newline for indentation; toJson starts it at
 * depth 0. set and append first turn a value of another kind into an empty object or array, so
 * whatever the value held before is discarded.
 */
#include "orderedjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace {
void writeString(QByteArray &out, const QString &text) {
    out += '"';
    // Plain characters are gathered and converted in runs, so that surrogate pairs (emoji,
    // flags in server names) reach UTF-8 whole.
    qsizetype plainFrom = 0;
    // plainFrom marks the first unit not yet written, and each escape flushes the run before it
    // and then skips itself. For a"b, the run a is flushed at index 1, then the escaped quote is
    // written, and b is flushed after the loop.
    const auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += QStringView(text).mid(plainFrom, upTo - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char *escape = nullptr;
        switch (c) {
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        default:
            if (c >= 0x20 && c != 0x2028 && c != 0x2029)
                continue;
        }
        flushPlain(i);
        plainFrom = i + 1;
        if (escape)
            out += escape;
        else
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')).toLatin1();
    }
    flushPlain(text.size());
    out += '"';
}

// With indent 0 nothing is written, which is what makes the whole document compact. Otherwise it
// writes a line break and indent*depth spaces, e.g. 4 spaces at depth 2 with indent 2.
void newline(QByteArray &out, int indent, int depth) {
    if (indent <= 0)
        return;
    out += '\n';
    out += QByteArray(indent * depth, ' ');
}
} // namespace

OrderedJson OrderedJson::fromJsonValue(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Bool: return OrderedJson(value.toBool());
    // When toVariant reports an integer type the number is kept as qint64, so it is written back
    // without a fraction or exponent; any other number stays a double.
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return OrderedJson(v.toLongLong());
        return OrderedJson(value.toDouble());
    }
    case QJsonValue::String: return OrderedJson(value.toString());
    case QJsonValue::Array: {
        Array items;
        for (const QJsonValue &item : value.toArray())
            items.push_back(fromJsonValue(item));
        return OrderedJson(std::move(items));
    }
    case QJsonValue::Object: {
        Object members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members.emplace_back(it.key(), fromJsonValue(it.value()));
        return OrderedJson(std::move(members));
    }
    // Null and Undefined both become the null alternative.
    default: return OrderedJson();
    }
}

// A linear scan keeps the first insertion position: an existing key is replaced where it stands,
// and a new key goes to the end. The returned reference points into the member vector, and a later
// append to the same object can invalidate it.
OrderedJson &OrderedJson::set(const QString &key, OrderedJson value) {
    if (!isObject())
        _value = Object{};
    auto &members = std::get<Object>(_value);
    for (auto &member : members)
        if (member.first == key) {
            member.second = std::move(value);
            return member.second;
        }
    members.emplace_back(key, std::move(value));
    return members.back().second;
}

// Gives nullptr both for a value that is not an object and for a missing key.
const OrderedJson *OrderedJson::get(const QString &key) const {
    if (!isObject())
        return nullptr;
    for (const auto &member : members())
        if (member.first == key)
            return &member.second;
    return nullptr;
}

// As in set, a value that is not an array is replaced by an empty array first, so appending to
// null starts a list.
OrderedJson &OrderedJson::append(OrderedJson value) {
    if (!isArray())
        _value = Array{};
    auto &items = std::get<Array>(_value);
    items.push_back(std::move(value));
    return items.back();
}

// Goes back through QJsonObject, so the result has no member order of its own. bool, qint64,
// double and QString are handed straight to QJsonValue.
QJsonValue OrderedJson::toJsonValue() const {
    return std::visit(
        [](const auto &v) -> QJsonValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return QJsonValue(QJsonValue::Null);
            else if constexpr (std::is_same_v<V, Array>) {
                QJsonArray array;
                for (const auto &item : v)
                    array.append(item.toJsonValue());
                return array;
            } else if constexpr (std::is_same_v<V, Object>) {
                QJsonObject object;
                for (const auto &[key, item] : v)
                    object.insert(key, item.toJsonValue());
                return object;
            } else
                return QJsonValue(v);
        },
        _value);
}

QByteArray OrderedJson::toJson(int indent) const {
    QByteArray out;
    write(out, indent, 0);
    return out;
}

// A NaN or infinite double has no JSON form and is written as null. Finite doubles use the
// shortest text that reads back to the same value.
void OrderedJson::write(QByteArray &out, int indent, int depth) const {
    std::visit(
        [&](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                out += "null";
            else if constexpr (std::is_same_v<V, bool>)
                out += v ? "true" : "false";
            else if constexpr (std::is_same_v<V, qint64>)
                out += QByteArray::number(v);
            else if constexpr (std::is_same_v<V, double>)
                out += std::isfinite(v) ? QByteArray::number(v, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
            else if constexpr (std::is_same_v<V, QString>)
                writeString(out, v);
            else if constexpr (std::is_same_v<V, Array>) {
                out += '[';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out += ',';
                    newline(out, indent, depth + 1);
                    v[i].write(out, indent, depth + 1);
                }
                // An empty array stays [] on one line; a filled one closes on its own line at the
                // parent's depth.
                if (!v.empty())
                    newline(out, indent, depth);
                out += ']';
            } else {
                out += '{';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out += ',';
                    newline(out, indent, depth + 1);
                    writeString(out, v[i].first);
                    // The space after the colon appears only in indented output.
                    out += indent > 0 ? ": " : ":";
                    v[i].second.write(out, indent, depth + 1);
                }
                if (!v.empty())
                    newline(out, indent, depth);
                out += '}';
            }
        },
        _value);
}
