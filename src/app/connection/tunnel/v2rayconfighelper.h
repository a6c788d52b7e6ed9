#pragma once

#include "app/core/orderedjson.h"
#include "vmesslink.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Turns a server's vmess share link ("vmess://" + Base64 of a JSON object) into the
// sing-box configuration the tunnel runs with. Static operations only; touches nothing
// outside memory.
class V2RayConfigHelper {
public:
    // The tunnel's own network. The IPv4 address is also the gateway of the half-default routes.
    static inline const QString tunnelIpv4 = QStringLiteral("172.19.0.1/30");
    static inline const QString tunnelIpv6 = QStringLiteral("fdfe:dcba:9876::1/126");
    static inline const QString tunnelGateway = QStringLiteral("172.19.0.1");
    // Public resolver used by sing-box and set on the interfaces while connected.
    static inline const QString dnsResolver = QStringLiteral("1.1.1.1");

    // The short summary of a link, each field as text.
    struct ServerInfo {
        QString address;
        QString port;
        QString protocol;
        QString network;
        QString security;
        QString remark;
    };

    // The decoded link's JSON object (its user id becomes a secret of the log). Raises
    // "Invalid vmess URL format: ..." when the link is not Base64 of a UTF-8 JSON object.
    static QJsonObject decodeVmessUrl(const VmessLink::Link &link);
    static bool isValidVmessConfig(const QJsonObject &config);
    static ServerInfo getServerInfo(const QJsonObject &config);

    // Compact JSON text. The server IP is used only when it is a dotted IPv4 address; any
    // other value counts as none. Raises "Invalid vmess configuration" for a link that does
    // not validate, "Unsupported transport: ..." for a network sing-box cannot run, and the
    // decoding or integer errors of the link's fields.
    static QString generateWindowsTunConfig(const QString &interfaceName, const std::optional<QString> &serverIp,
                                            const VmessLink::Link &link);

    // The text form of a link field: strings as they are, numbers as written; none when
    // the key is absent or null.
    static std::optional<QString> text(const QJsonObject &config, const QString &key);

private:
    static OrderedJson _generateSingboxVmessOutbound(const QJsonObject &config, const std::optional<QString> &serverIp);
    // None for plain TCP, sing-box's default. Raises "Unsupported transport: ..." for a
    // network sing-box has no transport for.
    static std::optional<OrderedJson> _generateSingboxTransportSettings(const QJsonObject &config);
    static OrderedJson tlsSettings(const QJsonObject &config);
    static OrderedJson routeRules(const std::optional<QString> &serverIp);
    static void logSummary(const QJsonObject &config);
};
