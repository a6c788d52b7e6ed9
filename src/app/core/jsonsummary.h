#pragma once

#include <QJsonValue>
#include <QString>

// Short descriptions of a JSON answer for log lines and error texts.
namespace JsonSummary {

// "null", "bool", "number", "string", "list", "map" or "undefined".
QString kindName(const QJsonValue &value);

// The entries of a list or a map; 0 for anything else.
int entryCount(const QJsonValue &body);

// The distinct "protocol" texts of a list of records, in first-seen order, joined by ", ".
QString protocolsOf(const QJsonValue &body);

} // namespace JsonSummary
