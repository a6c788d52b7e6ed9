/*
 * Turns a decoded vmess link into a sing-box configuration with a TUN inbound, and answers
 * validity and summary questions about the link's JSON. generateWindowsTunConfig drives the path:
 * it decodes, validates and picks a usable server address. It then builds the outbound with its
 * TLS and transport parts, and the routing rules, each reading the same link object through text
 * and textOr. The chosen server address serves both as the outbound's server and as the first
 * direct rule. Unsupported or malformed input raises AppError before any configuration text is
 * returned.
 */
#include "v2rayconfighelper.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/validators.h"
#include "app/core/jsonfields.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// The outbounds are built with these tags and the route rules point at them, so the two uses must
// stay equal.
const QString kProxyOut = QStringLiteral("proxy-out");
const QString kDirectOut = QStringLiteral("direct-out");

// Networks that stay outside the tunnel. 172.16.0.0/12 is listed without 172.19.0.0/16,
// the tunnel's own network.
const QStringList kLocalNetworks = {
    QStringLiteral("127.0.0.0/8"),    QStringLiteral("10.0.0.0/8"),     QStringLiteral("172.16.0.0/16"),
    QStringLiteral("172.17.0.0/16"),  QStringLiteral("172.18.0.0/16"),  QStringLiteral("172.20.0.0/14"),
    QStringLiteral("172.24.0.0/13"),  QStringLiteral("192.168.0.0/16"), QStringLiteral("169.254.0.0/16"),
    QStringLiteral("224.0.0.0/4"),    QStringLiteral("fe80::/10"),      QStringLiteral("ff00::/8"),
};

// A key holding JSON null counts as missing, the same as an absent key.
bool hasValue(const QJsonObject &config, const QString &key) {
    return config.contains(key) && !config.value(key).isNull();
}

// The link's value as it stands, for keys whose value is passed on unchanged.
OrderedJson valueOf(const QJsonObject &config, const QString &key) {
    return OrderedJson::fromJsonValue(config.value(key));
}

QString textOr(const QJsonObject &config, const QString &key, const QString &fallback) {
    return V2RayConfigHelper::text(config, key).value_or(fallback);
}

// Surrounding whitespace is ignored and anything else fails: " 443 " gives 443, while "443a" and
// "80.5" give none.
std::optional<qint64> parseInteger(const QString &text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Used where the link must carry a number; the message quotes the refused text.
qint64 requireInteger(const QString &text) {
    const auto value = parseInteger(text);
    if (!value)
        throw AppError(QStringLiteral("Invalid integer: \"%1\"").arg(text));
    return *value;
}

bool looksLikeIpv4(const QString &name) {
    // The whole name: "$" alone would also match before a final newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,3}\\.){3}\\d{1,3}")));
    return pattern.match(name).hasMatch();
}

// An address that is not dotted IPv4 is dropped, with a log line unless it is empty; none then
// leaves the outbound on the link's "add" value and adds no direct rule for the server.
std::optional<QString> usableServerIp(const std::optional<QString> &serverIp) {
    if (serverIp && Validators::isDottedIpv4(*serverIp))
        return serverIp;
    if (serverIp && !serverIp->isEmpty())
        logLine(QStringLiteral("⚠️ [ROUTING] Server IP is not a dotted IPv4 address - ignored"));
    return std::nullopt;
}

} // namespace

std::optional<QString> V2RayConfigHelper::text(const QJsonObject &config, const QString &key) {
    // A key counts as missing whenever JsonFields::isAbsent says so; any other value comes back in
    // text form.
    const QJsonValue value = config.value(key);
    if (JsonFields::isAbsent(value))
        return std::nullopt;
    // Fractions with 17 significant digits: enough to read back the exact number.
    return JsonFields::textForm(value, 17);
}

QJsonObject V2RayConfigHelper::decodeVmessUrl(const VmessLink::Link &link) {
    const VmessLink::Decoded &decoded = link.decoded;
    if (!decoded.ok())
        throw AppError(QStringLiteral("Invalid vmess URL format: ") + decoded.reason);

    const QJsonObject &config = decoded.object;
    // The user id is the credential for the server.
    if (const auto id = text(config, QStringLiteral("id")))
        Logger::instance().addSecret(*id);
    // The id is registered with the logger before the object reaches any caller.
    return config;
}

bool V2RayConfigHelper::isValidVmessConfig(const QJsonObject &config) {
    // The three keys must be present and non-empty; the loop proves them present, so the
    // dereferences of text below never meet an empty optional.
    for (const QString &key : {QStringLiteral("add"), QStringLiteral("port"), QStringLiteral("id")}) {
        const auto value = text(config, key);
        if (!value || value->isEmpty())
            return false;
    }
    const auto port = parseInteger(*text(config, QStringLiteral("port")));
    // The port must be an integer from 1 to 65535: "0", "65536" and "80.5" are all refused.
    if (!port || *port < 1 || *port > 65535)
        return false;
    const QString id = *text(config, QStringLiteral("id"));
    // The id must have the 36 characters and a hyphen of a UUID in its usual 8-4-4-4-12 form; its
    // characters are not checked further.
    return id.size() == 36 && id.contains(QLatin1Char('-'));
}

V2RayConfigHelper::ServerInfo V2RayConfigHelper::getServerInfo(const QJsonObject &config) {
    // Every field but the fixed protocol falls back to a display default when its key is absent.
    return ServerInfo{
        textOr(config, QStringLiteral("add"), QStringLiteral("Unknown")),
        textOr(config, QStringLiteral("port"), QStringLiteral("Unknown")),
        QStringLiteral("VMess"),
        textOr(config, QStringLiteral("net"), QStringLiteral("tcp")),
        textOr(config, QStringLiteral("tls"), QStringLiteral("none")),
        textOr(config, QStringLiteral("ps"), QStringLiteral("Unknown Server")),
    };
}

QString V2RayConfigHelper::generateWindowsTunConfig(const QString &interfaceName,
                                                    const std::optional<QString> &serverIp,
                                                    const VmessLink::Link &link) {
    // Decoding and validation both throw before anything is logged or built, so an invalid link
    // yields no partial configuration.
    const QJsonObject config = decodeVmessUrl(link);
    if (!isValidVmessConfig(config))
        throw AppError(QStringLiteral("Invalid vmess configuration"));
    // Checked once here and passed to both the outbound and the rules, so the two cannot disagree
    // on the server address.
    const std::optional<QString> routedIp = usableServerIp(serverIp);
    logLine(QStringLiteral("🔧 [CONFIG] Server IP for routing: %1").arg(routedIp.value_or(QStringLiteral("none"))));
    logSummary(config);

    OrderedJson document = OrderedJson::object({
        {QStringLiteral("log"), OrderedJson::object({{QStringLiteral("disabled"), false},
                                                    {QStringLiteral("level"), "info"},
                                                    {QStringLiteral("timestamp"), true}})},
        {QStringLiteral("dns"),
         OrderedJson::object({{QStringLiteral("servers"),
                               OrderedJson::array({OrderedJson::object({{QStringLiteral("tag"), "local_dns"},
                                                                        {QStringLiteral("address"), dnsResolver}})})}})},
        {QStringLiteral("inbounds"),
         OrderedJson::array({OrderedJson::object({
             {QStringLiteral("type"), "tun"},
             {QStringLiteral("tag"), "tun-in"},
             {QStringLiteral("interface_name"), interfaceName},
             {QStringLiteral("address"), OrderedJson::array({tunnelIpv4, tunnelIpv6})},
             {QStringLiteral("mtu"), 1500},
             {QStringLiteral("stack"), "gvisor"},
             // The routes into the tunnel are the client's own.
             {QStringLiteral("auto_route"), false},
             {QStringLiteral("strict_route"), false},
         })})},
        {QStringLiteral("outbounds"),
         OrderedJson::array({_generateSingboxVmessOutbound(config, routedIp),
                             OrderedJson::object({{QStringLiteral("type"), "direct"}, {QStringLiteral("tag"), kDirectOut}}),
                             OrderedJson::object({{QStringLiteral("type"), "block"}, {QStringLiteral("tag"), "block-out"}})})},
        {QStringLiteral("route"), OrderedJson::object({{QStringLiteral("rules"), routeRules(routedIp)},
                                                      {QStringLiteral("default_domain_resolver"), "local_dns"}})},
    });
    return QString::fromUtf8(document.toJson(0));
}

OrderedJson V2RayConfigHelper::routeRules(const std::optional<QString> &serverIp) {
    OrderedJson rules = OrderedJson::array();
    if (serverIp) {
        rules.append(OrderedJson::object({{QStringLiteral("ip_cidr"), OrderedJson::array({*serverIp + QStringLiteral("/32")})},
                                          {QStringLiteral("outbound"), kDirectOut}}));
        logLine(QStringLiteral("✅ [ROUTING] Server routing rule added: %1/32 via direct").arg(*serverIp));
    } else {
        logLine(QStringLiteral("⚠️ [ROUTING] No real server IP provided - skipping server routing rule"));
    }
    OrderedJson local = OrderedJson::array();
    for (const QString &network : kLocalNetworks)
        local.append(network);
    rules.append(OrderedJson::object({{QStringLiteral("ip_cidr"), local}, {QStringLiteral("outbound"), kDirectOut}}));
    rules.append(OrderedJson::object({{QStringLiteral("port"), OrderedJson::array({53})},
                                      {QStringLiteral("outbound"), kProxyOut}}));
    rules.append(OrderedJson::object({{QStringLiteral("ip_cidr"), OrderedJson::array({"0.0.0.0/0", "::/0"})},
                                      {QStringLiteral("outbound"), kProxyOut}}));
    return rules;
}

OrderedJson V2RayConfigHelper::_generateSingboxVmessOutbound(const QJsonObject &config,
                                                             const std::optional<QString> &serverIp) {
    OrderedJson outbound = OrderedJson::object({{QStringLiteral("type"), "vmess"}, {QStringLiteral("tag"), kProxyOut}});
    // Connects to the routed address when one is known, so it matches the direct rule; otherwise
    // it connects to the link's "add", which may be a domain name, or to an empty string when that
    // is absent.
    outbound.set(QStringLiteral("server"), serverIp ? *serverIp : textOr(config, QStringLiteral("add"), QString()));
    // isValidVmessConfig has already checked the port text, so on the generateWindowsTunConfig
    // path this conversion succeeds.
    outbound.set(QStringLiteral("server_port"), requireInteger(*text(config, QStringLiteral("port"))));
    outbound.set(QStringLiteral("uuid"), valueOf(config, QStringLiteral("id")));
    const auto alterId = text(config, QStringLiteral("aid"));
    // An absent aid means 0; a present but non-integer one throws AppError.
    outbound.set(QStringLiteral("alter_id"), alterId ? requireInteger(*alterId) : qint64(0));
    // scy takes precedence over security; with neither present, aes-128-gcm is used.
    if (hasValue(config, QStringLiteral("scy")))
        outbound.set(QStringLiteral("security"), valueOf(config, QStringLiteral("scy")));
    else if (hasValue(config, QStringLiteral("security")))
        outbound.set(QStringLiteral("security"), valueOf(config, QStringLiteral("security")));
    else
        outbound.set(QStringLiteral("security"), "aes-128-gcm");
    outbound.set(QStringLiteral("global_padding"), false);
    outbound.set(QStringLiteral("authenticated_length"), true);
    // TLS is added only for the exact value "tls"; any other value, "TLS" included, leaves the
    // outbound without a tls block.
    if (textOr(config, QStringLiteral("tls"), QStringLiteral("none")) == QLatin1String("tls"))
        outbound.set(QStringLiteral("tls"), tlsSettings(config));
    else
        logLine(QStringLiteral("ℹ️ [TLS] TLS is disabled for this connection"));
    if (auto transport = _generateSingboxTransportSettings(config))
        outbound.set(QStringLiteral("transport"), std::move(*transport));
    logLine(QStringLiteral("✅ [OUTBOUND] VMess outbound ready"));
    return outbound;
}

OrderedJson V2RayConfigHelper::tlsSettings(const QJsonObject &config) {
    QString serverName;
    // The server name is the first non-empty one of sni, host and add: a link with an empty sni
    // and host "example.com" uses example.com.
    for (const QString &key : {QStringLiteral("sni"), QStringLiteral("host"), QStringLiteral("add")}) {
        const QString candidate = textOr(config, key, QString());
        if (!candidate.isEmpty()) {
            serverName = candidate;
            logLine(QStringLiteral("🔒 [TLS] Server name from \"%1\": %2").arg(key, serverName));
            break;
        }
    }
    // Reached only when all three keys are missing or empty.
    if (serverName.isEmpty()) {
        serverName = QStringLiteral("localhost");
        logLine(QStringLiteral("🔒 [TLS] Fallback SNI: localhost"));
    }
    // A server named by its address has no certificate for a name; checking one would
    // break those connections.
    const bool insecure = looksLikeIpv4(serverName);
    return OrderedJson::object({{QStringLiteral("enabled"), true},
                                {QStringLiteral("server_name"), serverName},
                                {QStringLiteral("insecure"), insecure},
                                {QStringLiteral("alpn"), OrderedJson::array({"http/1.1"})}});
}

std::optional<OrderedJson> V2RayConfigHelper::_generateSingboxTransportSettings(const QJsonObject &config) {
    // net wins over network; a present but empty net stays empty here rather than falling back to
    // network, and becomes tcp below.
    QString network = QStringLiteral("tcp");
    if (const auto net = text(config, QStringLiteral("net")))
        network = *net;
    else if (const auto alternative = text(config, QStringLiteral("network")))
        network = *alternative;
    // sing-box compares the type exactly and knows the lower-case names only. An empty
    // network, as some links carry, is plain TCP.
    const QString kind = network.isEmpty() ? QStringLiteral("tcp") : network.toLower();
    // A present path is passed on as the link holds it; only an absent or null path becomes "/".
    const OrderedJson path =
        hasValue(config, QStringLiteral("path")) ? valueOf(config, QStringLiteral("path")) : OrderedJson("/");
    const QString host = textOr(config, QStringLiteral("host"), QString());
    const bool tls = textOr(config, QStringLiteral("tls"), QString()) == QLatin1String("tls");
    const bool httpHeader = textOr(config, QStringLiteral("type"), QString()) == QLatin1String("http");

    std::optional<OrderedJson> transport;
    // For example, net "WS" lowercases to ws and takes that branch, while net "tcp" with type
    // "none" leaves transport empty, so the outbound gets no transport key.
    if (kind == QLatin1String("tcp") && !httpHeader) {
        // Plain TCP is what sing-box does without a transport.
    } else if (kind == QLatin1String("tcp")) {
        // sing-box has no TCP transport; the HTTP header obfuscation is its plain HTTP transport.
        transport = OrderedJson::object({{QStringLiteral("type"), "http"},
                                         {QStringLiteral("method"), "GET"},
                                         {QStringLiteral("path"), path}});
        // The host is wrapped in a one-element array as the link holds it, without being split.
        if (hasValue(config, QStringLiteral("host")))
            transport->set(QStringLiteral("host"), OrderedJson::array({valueOf(config, QStringLiteral("host"))}));
    } else if (kind == QLatin1String("h2") || kind == QLatin1String("http")) {
        transport = OrderedJson::object({{QStringLiteral("type"), "http"}, {QStringLiteral("path"), path}});
        if (!host.isEmpty())
            transport->set(QStringLiteral("host"), OrderedJson::array({host}));
    } else if (kind == QLatin1String("ws")) {
        transport = OrderedJson::object({{QStringLiteral("type"), "ws"}, {QStringLiteral("path"), path}});
        // With TLS on and no host, the Host header takes the link's "add" value; without TLS and
        // with no host, no header is sent.
        const QString wsHost = host.isEmpty() && tls ? textOr(config, QStringLiteral("add"), QString()) : host;
        if (!wsHost.isEmpty())
            transport->set(QStringLiteral("headers"), OrderedJson::object({{QStringLiteral("Host"), wsHost}}));
    } else if (kind == QLatin1String("httpupgrade")) {
        transport = OrderedJson::object({{QStringLiteral("type"), "httpupgrade"}, {QStringLiteral("path"), path}});
        // Unlike the http branches, httpupgrade takes the host as a plain string.
        if (!host.isEmpty())
            transport->set(QStringLiteral("host"), host);
    } else if (kind == QLatin1String("quic")) {
        // sing-box refuses to start a QUIC transport without TLS.
        if (!tls)
            throw AppError(QStringLiteral("Unsupported transport: quic without TLS"));
        transport = OrderedJson::object({{QStringLiteral("type"), "quic"}});
    } else if (kind == QLatin1String("grpc")) {
        // The service name comes from serviceName, else from path, else stays TunService.
        OrderedJson serviceName("TunService");
        if (hasValue(config, QStringLiteral("serviceName")))
            serviceName = valueOf(config, QStringLiteral("serviceName"));
        else if (hasValue(config, QStringLiteral("path")))
            serviceName = valueOf(config, QStringLiteral("path"));
        transport = OrderedJson::object({{QStringLiteral("type"), "grpc"}, {QStringLiteral("service_name"), serviceName}});
    } else {
        // mKCP and any other network: sing-box has no such transport and would not start.
        throw AppError(QStringLiteral("Unsupported transport: %1").arg(kind));
    }
    // Logs "tcp (none)" for the branch that builds no transport.
    logLine(QStringLiteral("🚚 [TRANSPORT] Transport type: %1").arg(transport ? kind : QStringLiteral("tcp (none)")));
    return transport;
}

void V2RayConfigHelper::logSummary(const QJsonObject &config) {
    const QString address = textOr(config, QStringLiteral("add"), QString());
    // The user id is not among the rows printed below.
    const QString row = QStringLiteral("🔧 [CONFIG] │ %1: %2");
    logLine(QStringLiteral("🔧 [CONFIG] ┌── VMess link ──"));
    logLine(row.arg(QStringLiteral("Remark"), textOr(config, QStringLiteral("ps"), QStringLiteral("Unknown Server"))));
    logLine(row.arg(QStringLiteral("Address"), address));
    logLine(row.arg(QStringLiteral("Port"), textOr(config, QStringLiteral("port"), QString())));
    logLine(row.arg(QStringLiteral("Network"), textOr(config, QStringLiteral("net"), QStringLiteral("tcp"))));
    logLine(row.arg(QStringLiteral("Path"), textOr(config, QStringLiteral("path"), QStringLiteral("/"))));
    logLine(row.arg(QStringLiteral("Host"), textOr(config, QStringLiteral("host"), QString())));
    logLine(row.arg(QStringLiteral("SNI"), textOr(config, QStringLiteral("sni"), QString())));
    logLine(row.arg(QStringLiteral("TLS"), textOr(config, QStringLiteral("tls"), QStringLiteral("none"))));
    // The cipher row follows the same scy, security, default order as the outbound.
    logLine(row.arg(QStringLiteral("Cipher"),
                    textOr(config, QStringLiteral("scy"),
                           textOr(config, QStringLiteral("security"), QStringLiteral("aes-128-gcm")))));
    // Address kind uses looksLikeIpv4, so it reports shape, not a validated address.
    logLine(row.arg(QStringLiteral("Address kind"),
                    looksLikeIpv4(address) ? QStringLiteral("IP address") : QStringLiteral("domain name")));
    logLine(QStringLiteral("🔧 [CONFIG] └──"));
}
