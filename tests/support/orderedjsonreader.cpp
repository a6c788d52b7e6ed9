/*
 * Parses JSON text into OrderedJson, keeping object keys in the order they appear, and reports the
 * first place where two OrderedJson values differ. Reader moves one cursor over the bytes and
 * handles the structure itself. It hands each string or scalar's own text to QJsonDocument. parse
 * returns nullopt on any syntax error or on trailing text. firstDifference treats key order as
 * significant and returns a sentence prefixed with the path, or an empty string when the values
 * are equal.
 */
#include "orderedjsonreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// Holds a reference to the text, so the text must outlive the Reader; parse keeps it alive for the
// whole call.
class Reader {
public:
    explicit Reader(const QByteArray &text) : _text(text) {}

    std::optional<OrderedJson> document() {
        auto value = readValue();
        skipSpace();
        // Text left after the value fails the whole document, e.g. "1 2".
        if (!value || _at != _text.size())
            return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (_at < _text.size() && QByteArrayView(" \t\r\n").contains(_text[_at]))
            ++_at;
    }

    bool take(char c) {
        skipSpace();
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }

    // Scalars are read by QJsonDocument from their own text, so escapes and numbers
    // follow the same rules as everywhere else.
    std::optional<OrderedJson> scalar(qsizetype start) {
        // The scalar's bytes are wrapped in brackets so QJsonDocument parses them as a one-item
        // array, and the item is then taken out.
        const QByteArray wrapped = '[' + _text.mid(start, _at - start) + ']';
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return OrderedJson::fromJsonValue(document.array().at(0));
    }

    std::optional<QString> readString() {
        skipSpace();
        if (_at >= _text.size() || _text[_at] != '"')
            return std::nullopt;
        const qsizetype start = _at++;
        // A backslash skips two bytes, so an escaped quote does not end the string. A trailing
        // backslash moves past the end, and the string then fails.
        while (_at < _text.size() && _text[_at] != '"')
            _at += _text[_at] == '\\' ? 2 : 1;
        if (_at >= _text.size())
            return std::nullopt;
        ++_at;
        const auto value = scalar(start);
        if (!value)
            return std::nullopt;
        return value->toJsonValue().toString();
    }

    std::optional<OrderedJson> readValue() {
        skipSpace();
        if (_at >= _text.size())
            return std::nullopt;
        const char c = _text[_at];
        if (c == '{') {
            ++_at;
            OrderedJson object = OrderedJson::object();
            if (take('}'))
                return object;
            do {
                const auto key = readString();
                if (!key || !take(':'))
                    return std::nullopt;
                auto value = readValue();
                if (!value)
                    return std::nullopt;
                object.set(*key, std::move(*value));
            } while (take(','));
            // A missing closing brace fails. So does a trailing comma as in {"a":1,}, because
            // readString then finds no opening quote.
            return take('}') ? std::optional<OrderedJson>(object) : std::nullopt;
        }
        if (c == '[') {
            ++_at;
            OrderedJson array = OrderedJson::array();
            if (take(']'))
                return array;
            do {
                auto value = readValue();
                if (!value)
                    return std::nullopt;
                array.append(std::move(*value));
            } while (take(','));
            return take(']') ? std::optional<OrderedJson>(array) : std::nullopt;
        }
        if (c == '"') {
            const auto text = readString();
            return text ? std::optional<OrderedJson>(OrderedJson(*text)) : std::nullopt;
        }
        // Anything else, such as a number, true, false or null, is the run of bytes up to a
        // delimiter, validated by scalar; "tru" fails there.
        const qsizetype start = _at;
        while (_at < _text.size() && !QByteArrayView(",]} \t\r\n").contains(_text[_at]))
            ++_at;
        return scalar(start);
    }

    const QByteArray &_text;
    qsizetype _at = 0;
};

} // namespace

namespace OrderedJsonReader {

std::optional<OrderedJson> parse(const QByteArray &text) { return Reader(text).document(); }

// Objects are compared key by key by position, so the same keys in another order differ. For
// example, {"a":1,"b":2} against {"b":2,"a":1} gives "path: key #0 is \"a\", expected \"b\"". The
// path grows as ".key" for object members and "[i]" for array items.
QString firstDifference(const OrderedJson &actual, const OrderedJson &expected, const QString &path) {
    if (actual.isObject() && expected.isObject()) {
        const auto &a = actual.members();
        const auto &e = expected.members();
        for (size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
            if (i >= a.size())
                return QStringLiteral("%1: missing key \"%2\"").arg(path, e[i].first);
            if (i >= e.size())
                return QStringLiteral("%1: unexpected key \"%2\"").arg(path, a[i].first);
            if (a[i].first != e[i].first)
                return QStringLiteral("%1: key #%2 is \"%3\", expected \"%4\"").arg(path).arg(i).arg(a[i].first, e[i].first);
            const QString inner = firstDifference(a[i].second, e[i].second, path + QLatin1Char('.') + a[i].first);
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    if (actual.isArray() && expected.isArray()) {
        const auto &a = actual.items();
        const auto &e = expected.items();
        // Arrays of different lengths are reported before any of their items are compared.
        if (a.size() != e.size())
            return QStringLiteral("%1: %2 items, expected %3").arg(path).arg(a.size()).arg(e.size());
        for (size_t i = 0; i < a.size(); ++i) {
            const QString inner = firstDifference(a[i], e[i], QStringLiteral("%1[%2]").arg(path).arg(i));
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    // Scalars, and values of different kinds, fall through to plain equality and are printed as
    // JSON when they differ.
    if (actual == expected)
        return {};
    return QStringLiteral("%1: %2, expected %3")
        .arg(path, QString::fromUtf8(actual.toJson(0)), QString::fromUtf8(expected.toJson(0)));
}

} // namespace OrderedJsonReader
