#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

// A JSON value whose objects keep their keys in insertion order (QJsonObject sorts them).
// Used wherever a document's key order is fixed: the sing-box configuration, cached records.
// Text is always escaped by the writer; nothing is ever pasted into JSON.
class OrderedJson {
public:
    using Array = std::vector<OrderedJson>;
    using Member = std::pair<QString, OrderedJson>;
    using Object = std::vector<Member>;

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool value) : _value(value) {}
    OrderedJson(int value) : _value(qint64(value)) {}
    OrderedJson(qint64 value) : _value(value) {}
    OrderedJson(double value) : _value(value) {}
    OrderedJson(const char *value) : _value(QString::fromUtf8(value)) {}
    OrderedJson(const QString &value) : _value(value) {}
    OrderedJson(Array value) : _value(std::move(value)) {}
    OrderedJson(Object value) : _value(std::move(value)) {}

    static OrderedJson object(std::initializer_list<Member> members = {}) { return OrderedJson(Object(members)); }
    static OrderedJson array(std::initializer_list<OrderedJson> items = {}) { return OrderedJson(Array(items)); }
    // Objects converted from QJsonValue come out with QJsonObject's (sorted) key order.
    static OrderedJson fromJsonValue(const QJsonValue &value);

    bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
    bool isObject() const { return std::holds_alternative<Object>(_value); }
    bool isArray() const { return std::holds_alternative<Array>(_value); }

    // Object access: sets key in place when present, else appends it.
    OrderedJson &set(const QString &key, OrderedJson value);
    const OrderedJson *get(const QString &key) const;
    // Array access.
    OrderedJson &append(OrderedJson value);

    const Object &members() const { return std::get<Object>(_value); }
    const Array &items() const { return std::get<Array>(_value); }

    QJsonValue toJsonValue() const;
    // indent 0 writes a compact document.
    QByteArray toJson(int indent = 2) const;

    bool operator==(const OrderedJson &other) const { return _value == other._value; }

private:
    void write(QByteArray &out, int indent, int depth) const;

    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> _value;
};
