#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text carried as Base64 of UTF-8, read strictly: Base64 with or without padding, no
// stray characters, no invalid UTF-8 sequence.
namespace Base64Text {

enum class Failure { none, base64, utf8 };

// None on failure; `failure`, when given, says which step failed.
std::optional<QString> decode(const QByteArray &base64, Failure *failure = nullptr);

} // namespace Base64Text
