#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Gatekeepers for values that come from outside (backend, registry, state files) before
// they may enter a command line.
namespace Validators {

// Four decimal octets 0..255, no sign, no spaces, no leading zeros ("010" reads as octal on Windows).
bool isDottedIpv4(const QString &text);

// An integer port 1..65535 from a number or a text of digits; anything else is none.
std::optional<int> port(const QVariant &value);

} // namespace Validators
