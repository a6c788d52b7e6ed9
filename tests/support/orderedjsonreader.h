#pragma once

#include "app/core/orderedjson.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads JSON text keeping each object's key order, so tests can compare documents
// whose order matters (QJsonDocument sorts keys).
namespace OrderedJsonReader {
// None when the text is not one well-formed JSON value.
std::optional<OrderedJson> parse(const QByteArray &text);

// Empty when equal; otherwise the path of the first difference and what differs there.
// Objects must hold the same keys in the same order.
QString firstDifference(const OrderedJson &actual, const OrderedJson &expected, const QString &path = QStringLiteral("$"));
} // namespace OrderedJsonReader
