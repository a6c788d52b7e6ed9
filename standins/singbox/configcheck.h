#pragma once

#include <QJsonObject>
#include <QString>

// Checks a configuration by sing-box 1.12's rules for every object the client writes: known
// keys only, exact type names (inbound, outbound, transport, DNS server), values of the right
// JSON type (integers in range for ports), a UUID-shaped "uuid", the TLS fields, the route
// rule forms and tags that exist. Returns the reason with its place
// ("outbounds[0].transport: unknown transport type: kcp"), or an empty text when accepted.
QString checkConfiguration(const QJsonObject &config);

// The adapter name of the TUN inbound (the configuration must be checked first).
QString tunInterfaceName(const QJsonObject &config);
