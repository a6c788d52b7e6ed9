#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Times in the stores: ISO-8601 local time without a zone, with milliseconds
// ("2026-03-05T14:07:09.250"). Readers take any ISO-8601 text.
namespace StoredTime {
QString format(const QDateTime &time);
std::optional<QDateTime> parse(const QString &text);
} // namespace StoredTime
