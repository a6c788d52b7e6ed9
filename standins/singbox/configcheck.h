#pragma once

#include <QJsonObject>
#include <QString>

// Checks a configuration the way sing-box refuses one: a missing or mistyped key of the
// shape the client writes, an unknown outbound tag, or an address that is not a CIDR prefix.
// Returns the reason, or an empty text when the configuration is accepted.
QString checkConfiguration(const QJsonObject &config);

// The adapter name of the TUN inbound (the configuration must be checked first).
QString tunInterfaceName(const QJsonObject &config);
