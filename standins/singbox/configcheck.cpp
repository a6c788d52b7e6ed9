#include "configcheck.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <arpa/inet.h>
#include <optional>

// sing-box 1.12 decodes its configuration strictly: an unknown key, a value of the wrong JSON
// type, an unknown type name (compared exactly) or a reference to a missing tag stops it before
// anything starts. The tables below hold the keys its documentation gives for each object the
// client can write; the checks follow what it says of each value.
namespace {

using Keys = QSet<QString>;

// Only these keys may appear at the top level; log, dns, inbounds, outbounds and route get deeper
// checks, while the rest are allowed but not examined.
const Keys kTopLevel = {"$schema", "log", "dns", "ntp", "certificate", "endpoints", "inbounds",
                        "outbounds", "route", "services", "experimental"};
const Keys kLog = {"disabled", "level", "output", "timestamp"};
// Compared exactly by optionalChoice, so "Info" or "warning" is refused.
const Keys kLogLevels = {"trace", "debug", "info", "warn", "error", "fatal", "panic"};
// checkDns inspects only "servers"; the other keys are merely allowed.
const Keys kDns = {"servers", "rules", "final", "strategy", "disable_cache", "disable_expire",
                   "independent_cache", "cache_capacity", "reverse_mapping", "client_subnet", "fakeip"};
// The legacy server form (no "type"), still read by 1.12.
const Keys kLegacyDnsServer = {"tag", "address", "address_resolver", "address_strategy", "strategy", "detour",
                               "client_subnet"};
// The typed server form; of these, only udp, tcp, tls, quic, https and h3 must also carry a
// "server" string.
const Keys kDnsServerTypes = {"local", "hosts", "tcp", "udp", "tls", "quic", "https", "h3", "dhcp",
                              "fakeip", "tailscale", "resolved"};
// Schemes allowed before "://" in a legacy address; an address with no scheme counts as udp, and
// rcode and dhcp need no resolvable host.
const Keys kDnsSchemes = {"tcp", "udp", "tls", "https", "quic", "h3", "rcode", "dhcp"};

// Any of these types passes; only a tun inbound has its fields checked further.
const Keys kInboundTypes = {"direct", "mixed", "socks", "http", "shadowsocks", "vmess", "trojan", "naive",
                            "hysteria", "shadowtls", "tuic", "hysteria2", "vless", "anytls", "tun",
                            "redirect", "tproxy"};
// Only vmess, direct and block outbounds are inspected beyond their type and tag.
const Keys kOutboundTypes = {"direct", "block", "socks", "http", "shadowsocks", "vmess", "trojan", "wireguard",
                             "hysteria", "vless", "shadowtls", "tuic", "hysteria2", "anytls", "tor", "ssh",
                             "dns", "selector", "urltest"};
// Every key is allowed, but checkTun checks the values of only a few of them.
const Keys kTun = {"type", "tag", "interface_name", "address", "mtu", "auto_route", "iproute2_table_index",
                   "iproute2_rule_index", "auto_redirect", "auto_redirect_input_mark", "auto_redirect_output_mark",
                   "loopback_address", "strict_route", "route_address", "route_exclude_address",
                   "route_address_set", "route_exclude_address_set", "endpoint_independent_nat", "udp_timeout",
                   "stack", "include_interface", "exclude_interface", "include_uid", "include_uid_range",
                   "exclude_uid", "exclude_uid_range", "include_android_user", "include_package",
                   "exclude_package", "platform"};
const Keys kTunStacks = {"system", "gvisor", "mixed"};
// Accepted as extra keys next to kVmess and kDirect; their values are not checked.
const Keys kDialFields = {"detour", "bind_interface", "inet4_bind_address", "inet6_bind_address", "protect_path",
                          "routing_mark", "reuse_addr", "netns", "connect_timeout", "tcp_fast_open",
                          "tcp_multi_path", "udp_fragment", "domain_strategy", "fallback_delay", "domain_resolver",
                          "network_strategy", "network_type", "fallback_network_type"};
const Keys kVmess = {"type", "tag", "server", "server_port", "uuid", "security", "alter_id", "global_padding",
                     "authenticated_length", "network", "tls", "packet_encoding", "transport", "multiplex"};
const Keys kVmessSecurity = {"auto", "none", "zero", "aes-128-gcm", "chacha20-poly1305", "aes-128-ctr"};
const Keys kDirect = {"type", "tag", "override_address", "override_port", "proxy_protocol"};
// Unlike direct, a block outbound takes no dial fields.
const Keys kBlock = {"type", "tag"};
// checkTls checks the values of only enabled, disable_sni, server_name, insecure, alpn and the two
// version keys.
const Keys kTls = {"enabled", "disable_sni", "server_name", "insecure", "alpn", "min_version", "max_version",
                   "cipher_suites", "curve_preferences", "certificate", "certificate_path",
                   "certificate_public_key_sha256", "client_certificate", "client_certificate_path", "client_key",
                   "client_key_path", "fragment", "fragment_fallback_delay", "record_fragment", "ech", "utls",
                   "reality"};
// Versions are text, so a number such as 1.2 fails the string check before the set is consulted.
const Keys kTlsVersions = {"1.0", "1.1", "1.2", "1.3"};
// The V2Ray transports, by type; sing-box has no tcp, kcp or domainsocket transport.
const QHash<QString, Keys> kTransports = {
    {"http", {"type", "host", "path", "method", "headers", "idle_timeout", "ping_timeout"}},
    {"ws", {"type", "path", "headers", "max_early_data", "early_data_header_name"}},
    {"quic", {"type"}},
    {"grpc", {"type", "service_name", "idle_timeout", "ping_timeout", "permit_without_stream"}},
    {"httpupgrade", {"type", "host", "path", "headers"}},
};
// checkRoute checks the values of only rules, final and default_domain_resolver.
const Keys kRoute = {"ip", "rules", "rule_set", "final", "find_process", "auto_detect_interface",
                     "override_android_vpn", "default_interface", "default_mark", "default_domain_resolver",
                     "default_network_strategy", "default_network_type", "default_fallback_network_type",
                     "default_fallback_delay"};
// Keys of the object form of default_domain_resolver; only its "server" is resolved, against the
// DNS tags.
const Keys kDomainResolver = {"server", "strategy", "disable_cache", "rewrite_ttl", "client_subnet"};
// Match keys of a default rule; checkRule type-checks ip_cidr, source_ip_cidr, port, source_port,
// ip_is_private and invert, and allows the rest unchecked.
const Keys kRuleMatch = {"inbound", "ip_version", "network", "auth_user", "protocol", "client", "domain",
                         "domain_suffix", "domain_keyword", "domain_regex", "source_ip_cidr", "source_ip_is_private",
                         "ip_cidr", "ip_is_private", "source_port", "source_port_range", "port", "port_range",
                         "process_name", "process_path", "process_path_regex", "package_name", "user", "user_id",
                         "clash_mode", "network_type", "network_is_expensive", "network_is_constrained",
                         "wifi_ssid", "wifi_bssid", "preferred_by", "rule_set", "rule_set_ip_cidr_match_source",
                         "rule_set_ip_cidr_accept_empty", "invert"};
// Action keys, allowed only on top-level rules; rules nested in a logical rule may carry none of
// them.
const Keys kRuleAction = {"action", "outbound", "override_address", "override_port", "network_strategy",
                          "fallback_delay", "udp_disable_domain_unmapping", "udp_connect", "udp_timeout",
                          "tls_fragment", "tls_fragment_fallback_delay", "tls_record_fragment", "method", "no_drop",
                          "sniffer", "timeout", "strategy", "server"};
// A rule with no "action" is treated as "route", which then requires a known outbound.
const Keys kRuleActions = {"route", "route-options", "reject", "hijack-dns", "sniff", "resolve"};

// Gives the JSON kind named in Go-style unmarshal errors; any other kind, including undefined, is
// reported as "null".
QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    default: return QStringLiteral("null");
    }
}

// Numbers that Qt holds as integers report Int or LongLong through toVariant, while fractional
// ones report Double, so 1.5 is refused where an integer is required.
bool isInteger(const QJsonValue &value) {
    const QMetaType::Type type = QMetaType::Type(value.toVariant().typeId());
    return value.isDouble() && (type == QMetaType::LongLong || type == QMetaType::Int);
}

// inet_pton takes only numeric text: a dotted IPv4 quad or IPv6 text, never a host name. The
// 16-byte buffer fits either family, and characters outside Latin-1 turn into '?' and fail.
bool isAddress(const QString &text) {
    unsigned char buffer[16];
    const QByteArray bytes = text.toLatin1();
    return inet_pton(AF_INET, bytes.constData(), buffer) == 1 || inet_pton(AF_INET6, bytes.constData(), buffer) == 1;
}

// A CIDR prefix, or a bare address (sing-box reads it as the address's own /32 or /128).
bool isPrefixOrAddress(const QString &text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return isAddress(text);
    const QString address = text.left(slash);
    const QString bitsText = text.mid(slash + 1);
    bool ok = false;
    const int bits = bitsText.toInt(&ok);
    // The digit check requires the bit count to begin with a digit, beyond what toInt alone
    // accepts; an empty count after the slash also fails.
    if (!ok || bitsText.isEmpty() || !bitsText.front().isDigit() || !isAddress(address))
        return false;
    return bits >= 0 && bits <= (address.contains(QLatin1Char(':')) ? 128 : 32);
}

// Anchored 8-4-4-4-12 hex groups of either case; braces or an undashed form do not match.
bool isUuid(const QString &text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    return pattern.match(text).hasMatch();
}

// Collects the first refusal, with the place it was found.
class Checker {
public:
    // Empty until the first failure; later failures never overwrite it.
    QString problem;

    // Always returns false so a check can end with "return c.fail(...)"; a path "dns.servers[0]"
    // with reason "missing server address" gives "dns.servers[0]: missing server address".
    bool fail(const QString &path, const QString &reason) {
        if (problem.isEmpty())
            problem = path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
        return false;
    }

    // A key passes if it is in either set. QJsonObject iterates its keys in sorted order, so the
    // reported unknown field is the alphabetically first one.
    bool knownKeys(const QJsonObject &object, const QString &path, const Keys &keys, const Keys &more = {}) {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!keys.contains(it.key()) && !more.contains(it.key()))
                return fail(path, QStringLiteral("json: unknown field \"%1\"").arg(it.key()));
        return true;
    }

    // Wording follows Go's JSON decoder; goType is the destination type shown in the message, e.g.
    // "option.LogOptions".
    bool ofType(const QJsonValue &value, const QString &path, QJsonValue::Type type, const QString &goType) {
        if (value.type() != type)
            return fail(path, QStringLiteral("json: cannot unmarshal %1 into Go value of type %2").arg(typeName(value), goType));
        return true;
    }

    // An optional key: absent passes; present must have the type.
    bool optional(const QJsonObject &object, const QString &path, const QString &key, QJsonValue::Type type,
                  const QString &goType) {
        // Path is extended with the key, so a bad "level" under "log" is reported as "log.level".
        return !object.contains(key) || ofType(object.value(key), at(path, key), type, goType);
    }
    bool optionalText(const QJsonObject &o, const QString &path, const QString &key) {
        return optional(o, path, key, QJsonValue::String, QStringLiteral("string"));
    }
    bool optionalBool(const QJsonObject &o, const QString &path, const QString &key) {
        return optional(o, path, key, QJsonValue::Bool, QStringLiteral("bool"));
    }
    // Text from a fixed set, when present.
    bool optionalChoice(const QJsonObject &o, const QString &path, const QString &key, const Keys &choices,
                        const QString &what) {
        // An absent key passes, because the contains test then fails; a present non-string fails
        // in optionalText first; an empty string is refused unless the choices hold "".
        if (!optionalText(o, path, key))
            return false;
        const QString value = o.value(key).toString();
        if (o.contains(key) && !choices.contains(value))
            return fail(at(path, key), QStringLiteral("unknown %1: %2").arg(what, value));
        return true;
    }

    // A value must be a number, whole, and within [min, max]; for example a port of 70000 gives
    // "cannot unmarshal number 70000 into Go value of type uint16".
    bool integer(const QJsonValue &value, const QString &path, const QString &goType, qint64 min, qint64 max) {
        if (!ofType(value, path, QJsonValue::Double, goType))
            return false;
        if (!isInteger(value) || value.toInteger() < min || value.toInteger() > max)
            return fail(path, QStringLiteral("json: cannot unmarshal number %1 into Go value of type %2")
                                  .arg(value.toVariant().toString(), goType));
        return true;
    }
    bool optionalInteger(const QJsonObject &o, const QString &path, const QString &key, const QString &goType,
                         qint64 min, qint64 max) {
        // Absent passes; present values get the key appended to the path.
        return !o.contains(key) || integer(o.value(key), at(path, key), goType, min, max);
    }

    // sing-box's listable values: one item, or an array of items.
    template <class Item> bool listable(const QJsonValue &value, const QString &path, Item item) {
        // A single value is checked at the path itself; array items at "path[i]", stopping at the
        // first bad one. An empty array passes, and a nested array fails the item's own type
        // check.
        if (!value.isArray())
            return item(value, path);
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!item(items.at(i), QStringLiteral("%1[%2]").arg(path).arg(i)))
                return false;
        return true;
    }
    bool listableText(const QJsonObject &o, const QString &path, const QString &key) {
        return !o.contains(key) || listable(o.value(key), at(path, key), [this](const QJsonValue &v, const QString &p) {
            return ofType(v, p, QJsonValue::String, QStringLiteral("string"));
        });
    }
    bool listablePrefixes(const QJsonObject &o, const QString &path, const QString &key) {
        return !o.contains(key) || listable(o.value(key), at(path, key), [this](const QJsonValue &v, const QString &p) {
            if (!ofType(v, p, QJsonValue::String, QStringLiteral("netip.Prefix")))
                return false;
            // fail returns false, so the || yields false while recording the bad prefix.
            return isPrefixOrAddress(v.toString()) || fail(p, QStringLiteral("invalid prefix: %1").arg(v.toString()));
        });
    }
    bool listablePorts(const QJsonObject &o, const QString &path, const QString &key) {
        return !o.contains(key) || listable(o.value(key), at(path, key), [this](const QJsonValue &v, const QString &p) {
            // Every item must be a whole number from 0 to 65535; 0 passes here.
            return integer(v, p, QStringLiteral("uint16"), 0, 65535);
        });
    }
    // HTTP headers: names to one value or a list of values.
    bool headers(const QJsonObject &o, const QString &path, const QString &key) {
        // Absent headers pass, since optional succeeds and the map is empty; each header value
        // must be a string or a list of strings, reported at e.g.
        // "outbounds[0].transport.headers.Host".
        if (!optional(o, path, key, QJsonValue::Object, QStringLiteral("badoption.HTTPHeader")))
            return false;
        const QJsonObject map = o.value(key).toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (!listableText(map, at(path, key), it.key()))
                return false;
        return true;
    }

    // With an empty path (the top level) the key stands alone instead of gaining a leading dot.
    static QString at(const QString &path, const QString &key) {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }
};

// The "type" of an object: required text from a fixed set, compared exactly.
std::optional<QString> typeOf(Checker &c, const QJsonObject &o, const QString &path, const Keys &known,
                              const QString &what) {
    // Missing, non-string and unknown types each record a failure and give nullopt; a non-string
    // type is reported at "path.type", the other two at the object's path.
    if (!o.contains(QStringLiteral("type"))) {
        c.fail(path, QStringLiteral("missing %1 type").arg(what));
        return std::nullopt;
    }
    if (!c.ofType(o.value(QStringLiteral("type")), Checker::at(path, QStringLiteral("type")), QJsonValue::String,
                  QStringLiteral("string")))
        return std::nullopt;
    const QString type = o.value(QStringLiteral("type")).toString();
    if (!known.contains(type)) {
        c.fail(path, QStringLiteral("unknown %1 type: %2").arg(what, type));
        return std::nullopt;
    }
    return type;
}

// Called with an empty object when "log" is absent, which passes every check.
bool checkLog(Checker &c, const QJsonObject &log) {
    const QString path = QStringLiteral("log");
    return c.knownKeys(log, path, kLog) && c.optionalBool(log, path, QStringLiteral("disabled")) &&
           c.optionalChoice(log, path, QStringLiteral("level"), kLogLevels, QStringLiteral("log level")) &&
           c.optionalText(log, path, QStringLiteral("output")) && c.optionalBool(log, path, QStringLiteral("timestamp"));
}

// The legacy "address": "local", "fakeip", an address or host (UDP), or scheme://host[:port][/path].
bool checkLegacyDnsAddress(Checker &c, const QJsonObject &server, const QString &path) {
    const QString address = server.value(QStringLiteral("address")).toString();
    if (address == QLatin1String("local") || address == QLatin1String("fakeip") || isAddress(address))
        return true;
    const qsizetype separator = address.indexOf(QStringLiteral("://"));
    // With no "://" the whole text is the host and the scheme is udp, so a bare name like
    // "resolver" is a udp server by name.
    const QString scheme = separator < 0 ? QStringLiteral("udp") : address.left(separator);
    if (!kDnsSchemes.contains(scheme))
        return c.fail(Checker::at(path, QStringLiteral("address")), QStringLiteral("unknown dns server address: ") + address);
    QString host = address.mid(separator < 0 ? 0 : separator + 3).section(QLatin1Char('/'), 0, 0);
    // "[::1]:53" yields "::1"; an unbracketed IPv6 address already passes isAddress and keeps its
    // colons; anything else loses its ":port" suffix.
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1).section(QLatin1Char(']'), 0, 0);
    else if (!isAddress(host))
        host = host.section(QLatin1Char(':'), 0, 0);
    const bool byName = scheme != QLatin1String("rcode") && scheme != QLatin1String("dhcp") && !isAddress(host);
    if (byName && server.value(QStringLiteral("address_resolver")).toString().isEmpty())
        return c.fail(path, QStringLiteral("missing address_resolver for domain server address: ") + address);
    return true;
}

// An absent dns section gives an empty server list and passes. The form of each server is chosen
// by whether it has "type", and every tag lands in the shared set that checkRoute later uses for
// the default domain resolver.
bool checkDns(Checker &c, const QJsonObject &dns, QSet<QString> &tags) {
    const QString path = QStringLiteral("dns");
    if (!c.knownKeys(dns, path, kDns) ||
        !c.optional(dns, path, QStringLiteral("servers"), QJsonValue::Array, QStringLiteral("[]option.DNSServerOptions")))
        return false;
    const QJsonArray servers = dns.value(QStringLiteral("servers")).toArray();
    for (qsizetype i = 0; i < servers.size(); ++i) {
        const QString here = QStringLiteral("dns.servers[%1]").arg(i);
        if (!c.ofType(servers.at(i), here, QJsonValue::Object, QStringLiteral("option.DNSServerOptions")))
            return false;
        const QJsonObject server = servers.at(i).toObject();
        if (server.contains(QStringLiteral("type"))) {
            const auto type = typeOf(c, server, here, kDnsServerTypes, QStringLiteral("dns server"));
            if (!type)
                return false;
            // Remote typed servers must carry "server" as a string.
            const Keys remote = {"udp", "tcp", "tls", "quic", "https", "h3"};
            if (remote.contains(*type) && !server.value(QStringLiteral("server")).isString())
                return c.fail(here, QStringLiteral("missing server address"));
        } else {
            if (!c.knownKeys(server, here, kLegacyDnsServer) || !c.optionalText(server, here, QStringLiteral("tag")) ||
                !c.optionalText(server, here, QStringLiteral("address")) ||
                !c.optionalText(server, here, QStringLiteral("address_resolver")) ||
                !c.optionalText(server, here, QStringLiteral("detour")))
                return false;
            // The legacy form requires a non-empty address.
            if (server.value(QStringLiteral("address")).toString().isEmpty())
                return c.fail(here, QStringLiteral("missing server address"));
            if (!checkLegacyDnsAddress(c, server, here))
                return false;
        }
        // Untagged servers share the empty tag, so a second untagged server is refused as a
        // duplicate of "".
        const QString tag = server.value(QStringLiteral("tag")).toString();
        if (tags.contains(tag))
            return c.fail(here, QStringLiteral("duplicate dns server tag: ") + tag);
        tags.insert(tag);
    }
    return true;
}

// mtu must be a whole number within the uint32 range, and address is one prefix or a list of them.
bool checkTun(Checker &c, const QJsonObject &in, const QString &path) {
    return c.knownKeys(in, path, kTun) && c.optionalText(in, path, QStringLiteral("interface_name")) &&
           c.listablePrefixes(in, path, QStringLiteral("address")) &&
           c.optionalInteger(in, path, QStringLiteral("mtu"), QStringLiteral("uint32"), 0, 4294967295LL) &&
           c.optionalBool(in, path, QStringLiteral("auto_route")) && c.optionalBool(in, path, QStringLiteral("strict_route")) &&
           c.optionalChoice(in, path, QStringLiteral("stack"), kTunStacks, QStringLiteral("stack"));
}

bool checkTls(Checker &c, const QJsonObject &tls, const QString &path) {
    return c.knownKeys(tls, path, kTls) && c.optionalBool(tls, path, QStringLiteral("enabled")) &&
           c.optionalBool(tls, path, QStringLiteral("disable_sni")) && c.optionalText(tls, path, QStringLiteral("server_name")) &&
           c.optionalBool(tls, path, QStringLiteral("insecure")) && c.listableText(tls, path, QStringLiteral("alpn")) &&
           c.optionalChoice(tls, path, QStringLiteral("min_version"), kTlsVersions, QStringLiteral("tls version")) &&
           c.optionalChoice(tls, path, QStringLiteral("max_version"), kTlsVersions, QStringLiteral("tls version"));
}

// The known types are the keys of kTransports, and the allowed keys then come from the chosen
// type's own set. Since knownKeys has already refused keys foreign to that type, the optional
// checks at the end only bite on keys the type allows.
bool checkTransport(Checker &c, const QJsonObject &transport, const QString &path, bool tlsEnabled) {
    const auto type = typeOf(c, transport, path, Keys(kTransports.keyBegin(), kTransports.keyEnd()), QStringLiteral("transport"));
    if (!type || !c.knownKeys(transport, path, kTransports.value(*type)))
        return false;
    // tlsEnabled comes from the enclosing outbound's tls object; absent TLS counts as disabled.
    if (*type == QLatin1String("quic") && !tlsEnabled)
        return c.fail(path, QStringLiteral("TLS required"));
    // For http, host may be one string or a list; for httpupgrade it must be a single string.
    if (*type == QLatin1String("http") && !c.listableText(transport, path, QStringLiteral("host")))
        return false;
    if (*type == QLatin1String("httpupgrade") && !c.optionalText(transport, path, QStringLiteral("host")))
        return false;
    return c.optionalText(transport, path, QStringLiteral("path")) && c.optionalText(transport, path, QStringLiteral("method")) &&
           c.headers(transport, path, QStringLiteral("headers")) &&
           c.optionalInteger(transport, path, QStringLiteral("max_early_data"), QStringLiteral("uint32"), 0, 4294967295LL) &&
           c.optionalText(transport, path, QStringLiteral("early_data_header_name")) &&
           c.optionalText(transport, path, QStringLiteral("service_name")) &&
           c.optionalBool(transport, path, QStringLiteral("permit_without_stream"));
}

// Checks run in order: keys, server, port presence, port type and range, port nonzero, uuid, then
// the optional fields, tls and transport. The first failure ends the check.
bool checkVmess(Checker &c, const QJsonObject &out, const QString &path) {
    if (!c.knownKeys(out, path, kVmess, kDialFields))
        return false;
    if (!out.value(QStringLiteral("server")).isString() || out.value(QStringLiteral("server")).toString().isEmpty())
        return c.fail(path, QStringLiteral("missing server address"));
    if (!out.contains(QStringLiteral("server_port")))
        return c.fail(path, QStringLiteral("missing server port"));
    if (!c.integer(out.value(QStringLiteral("server_port")), Checker::at(path, QStringLiteral("server_port")),
                   QStringLiteral("uint16"), 0, 65535))
        return false;
    // Port 0 passes the uint16 range but is refused as missing.
    if (out.value(QStringLiteral("server_port")).toInteger() == 0)
        return c.fail(path, QStringLiteral("missing server port"));
    // uuid is required, and an absent or non-string one is reported as invalid.
    if (!out.value(QStringLiteral("uuid")).isString() || !isUuid(out.value(QStringLiteral("uuid")).toString()))
        return c.fail(Checker::at(path, QStringLiteral("uuid")), QStringLiteral("invalid uuid"));
    // packet_encoding's choices include "", so an empty encoding is accepted.
    if (!c.optionalChoice(out, path, QStringLiteral("security"), kVmessSecurity, QStringLiteral("security")) ||
        !c.optionalInteger(out, path, QStringLiteral("alter_id"), QStringLiteral("int"), 0, 65535) ||
        !c.optionalBool(out, path, QStringLiteral("global_padding")) ||
        !c.optionalBool(out, path, QStringLiteral("authenticated_length")) ||
        !c.optionalChoice(out, path, QStringLiteral("packet_encoding"), {"", "packetaddr", "xudp"},
                          QStringLiteral("packet encoding")) ||
        !c.optional(out, path, QStringLiteral("tls"), QJsonValue::Object, QStringLiteral("option.OutboundTLSOptions")) ||
        !c.optional(out, path, QStringLiteral("transport"), QJsonValue::Object, QStringLiteral("option.V2RayTransportOptions")))
        return false;
    // Read even when absent, giving an empty object whose "enabled" is false, which then makes a
    // quic transport fail.
    const QJsonObject tls = out.value(QStringLiteral("tls")).toObject();
    if (out.contains(QStringLiteral("tls")) && !checkTls(c, tls, Checker::at(path, QStringLiteral("tls"))))
        return false;
    return !out.contains(QStringLiteral("transport")) ||
           checkTransport(c, out.value(QStringLiteral("transport")).toObject(), Checker::at(path, QStringLiteral("transport")),
                          tls.value(QStringLiteral("enabled")).toBool());
}

// Every outbound needs a known type and, if present, a text tag before its own keys are checked.
bool checkOutbound(Checker &c, const QJsonObject &out, const QString &path) {
    const auto type = typeOf(c, out, path, kOutboundTypes, QStringLiteral("outbound"));
    if (!type || !c.optionalText(out, path, QStringLiteral("tag")))
        return false;
    if (*type == QLatin1String("vmess"))
        return checkVmess(c, out, path);
    if (*type == QLatin1String("direct"))
        return c.knownKeys(out, path, kDirect, kDialFields);
    if (*type == QLatin1String("block"))
        return c.knownKeys(out, path, kBlock);
    return true; // the client writes no other outbound
}

// "type" defaults to "default"; a present non-string type fails at once. Nested rules (inside a
// logical rule) allow no action keys, and only top-level rules have their action and outbound
// checked.
bool checkRule(Checker &c, const QJsonObject &rule, const QString &path, const QSet<QString> &outbounds, bool nested) {
    const QString type = rule.value(QStringLiteral("type")).toString(QStringLiteral("default"));
    if (!rule.value(QStringLiteral("type")).isUndefined() && !rule.value(QStringLiteral("type")).isString())
        return c.ofType(rule.value(QStringLiteral("type")), Checker::at(path, QStringLiteral("type")), QJsonValue::String,
                        QStringLiteral("string"));
    const Keys actionKeys = nested ? Keys() : kRuleAction;
    if (type == QLatin1String("logical")) {
        if (!c.knownKeys(rule, path, {"type", "mode", "rules", "invert"}, actionKeys))
            return false;
        // mode must be exactly "and" or "or"; an absent mode becomes empty and is refused as
        // "unknown logical mode: ".
        const QString mode = rule.value(QStringLiteral("mode")).toString();
        if (mode != QLatin1String("and") && mode != QLatin1String("or"))
            return c.fail(path, QStringLiteral("unknown logical mode: ") + mode);
        // A non-array or empty "rules" is refused as missing; each sub-rule is checked as nested.
        const QJsonArray rules = rule.value(QStringLiteral("rules")).toArray();
        if (rules.isEmpty())
            return c.fail(path, QStringLiteral("missing rules"));
        for (qsizetype i = 0; i < rules.size(); ++i)
            if (!checkRule(c, rules.at(i).toObject(), QStringLiteral("%1.rules[%2]").arg(path).arg(i), outbounds, true))
                return false;
    } else if (type == QLatin1String("default")) {
        // "type" is added to the match keys so that an explicit "default" type is allowed.
        if (!c.knownKeys(rule, path, kRuleMatch + Keys{"type"}, actionKeys) ||
            !c.listablePrefixes(rule, path, QStringLiteral("ip_cidr")) ||
            !c.listablePrefixes(rule, path, QStringLiteral("source_ip_cidr")) ||
            !c.listablePorts(rule, path, QStringLiteral("port")) ||
            !c.listablePorts(rule, path, QStringLiteral("source_port")) ||
            !c.optionalBool(rule, path, QStringLiteral("ip_is_private")) || !c.optionalBool(rule, path, QStringLiteral("invert")))
            return false;
    } else {
        return c.fail(path, QStringLiteral("unknown rule type: ") + type);
    }
    if (nested)
        return true;
    if (!c.optionalChoice(rule, path, QStringLiteral("action"), kRuleActions, QStringLiteral("rule action")))
        return false;
    // Actions other than route need no outbound.
    if (rule.value(QStringLiteral("action")).toString(QStringLiteral("route")) != QLatin1String("route"))
        return true;
    const QString outbound = rule.value(QStringLiteral("outbound")).toString();
    // The outbound must name a tag collected from the outbounds pass.
    if (outbound.isEmpty())
        return c.fail(path, QStringLiteral("missing outbound"));
    if (!outbounds.contains(outbound))
        return c.fail(path, QStringLiteral("outbound not found: ") + outbound);
    return true;
}

// An absent route gives an empty object and passes. "final", when present, must be a known
// outbound tag, and default_domain_resolver must name a DNS server tag.
bool checkRoute(Checker &c, const QJsonObject &route, const QSet<QString> &outbounds, const QSet<QString> &dnsTags) {
    const QString path = QStringLiteral("route");
    if (!c.knownKeys(route, path, kRoute) ||
        !c.optional(route, path, QStringLiteral("rules"), QJsonValue::Array, QStringLiteral("[]option.Rule")) ||
        !c.optionalText(route, path, QStringLiteral("final")))
        return false;
    if (route.contains(QStringLiteral("final")) && !outbounds.contains(route.value(QStringLiteral("final")).toString()))
        return c.fail(path, QStringLiteral("outbound not found: ") + route.value(QStringLiteral("final")).toString());
    if (route.contains(QStringLiteral("default_domain_resolver"))) {
        const QJsonValue resolver = route.value(QStringLiteral("default_domain_resolver"));
        // The string form names the server directly; the object form takes it from "server".
        QString server = resolver.toString();
        if (resolver.isObject()) {
            if (!c.knownKeys(resolver.toObject(), Checker::at(path, QStringLiteral("default_domain_resolver")), kDomainResolver))
                return false;
            server = resolver.toObject().value(QStringLiteral("server")).toString();
        } else if (!c.ofType(resolver, Checker::at(path, QStringLiteral("default_domain_resolver")), QJsonValue::String,
                             QStringLiteral("option.DomainResolveOptions"))) {
            return false;
        }
        // An object without "server" gives an empty name, which must then match an untagged DNS
        // server.
        if (!dnsTags.contains(server))
            return c.fail(Checker::at(path, QStringLiteral("default_domain_resolver")), QStringLiteral("dns server not found: ") + server);
    }
    const QJsonArray rules = route.value(QStringLiteral("rules")).toArray();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QString here = QStringLiteral("route.rules[%1]").arg(i);
        if (!c.ofType(rules.at(i), here, QJsonValue::Object, QStringLiteral("option.Rule")) ||
            !checkRule(c, rules.at(i).toObject(), here, outbounds, false))
            return false;
    }
    return true;
}

// Checks a list of tagged objects (inbounds or outbounds); fills the tags.
template <class Check>
bool checkTagged(Checker &c, const QJsonObject &config, const QString &key, QSet<QString> &tags, Check check) {
    // goType reads e.g. "[]option.inbounds" for a non-array list.
    if (!c.optional(config, QString(), key, QJsonValue::Array, QStringLiteral("[]option.") + key))
        return false;
    const QJsonArray items = config.value(key).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!c.ofType(items.at(i), path, QJsonValue::Object, QStringLiteral("option.") + key) ||
            !check(items.at(i).toObject(), path))
            return false;
        const QString tag = items.at(i).toObject().value(QStringLiteral("tag")).toString();
        // Empty tags skip the duplicate test, so several untagged items are allowed, though the
        // empty tag is still added to the set.
        if (!tag.isEmpty() && tags.contains(tag))
            return c.fail(path, QStringLiteral("duplicate tag: ") + tag);
        tags.insert(tag);
    }
    return true;
}

} // namespace

// The && chain stops at the first failure, in the order shown; each absent section reaches its
// check as an empty object. An empty result means the configuration was accepted.
QString checkConfiguration(const QJsonObject &config) {
    Checker c;
    QSet<QString> dnsTags, inboundTags, outboundTags;
    // Counted inside the inbounds lambda; only tun inbounds increase it.
    int tunCount = 0;
    const bool accepted =
        c.knownKeys(config, QString(), kTopLevel) &&
        c.optional(config, QString(), QStringLiteral("log"), QJsonValue::Object, QStringLiteral("option.LogOptions")) &&
        checkLog(c, config.value(QStringLiteral("log")).toObject()) &&
        c.optional(config, QString(), QStringLiteral("dns"), QJsonValue::Object, QStringLiteral("option.DNSOptions")) &&
        checkDns(c, config.value(QStringLiteral("dns")).toObject(), dnsTags) &&
        checkTagged(c, config, QStringLiteral("inbounds"), inboundTags,
                    [&](const QJsonObject &in, const QString &path) {
                        const auto type = typeOf(c, in, path, kInboundTypes, QStringLiteral("inbound"));
                        if (!type)
                            return false;
                        if (*type != QLatin1String("tun"))
                            return true;
                        ++tunCount;
                        return checkTun(c, in, path);
                    }) &&
        checkTagged(c, config, QStringLiteral("outbounds"), outboundTags,
                    [&](const QJsonObject &out, const QString &path) { return checkOutbound(c, out, path); }) &&
        c.optional(config, QString(), QStringLiteral("route"), QJsonValue::Object, QStringLiteral("option.RouteOptions")) &&
        checkRoute(c, config.value(QStringLiteral("route")).toObject(), outboundTags, dnsTags);
    // problem holds the first recorded refusal.
    if (!accepted)
        return c.problem;
    // Not sing-box's rule but the stand-in's: it simulates exactly one named TUN adapter.
    if (tunCount != 1 || tunInterfaceName(config).isEmpty())
        return QStringLiteral("inbounds: exactly one tun inbound with an interface_name expected");
    return {};
}

// Gives the first tun inbound's interface_name; an empty string when there is no tun inbound or it
// has no name. checkConfiguration has by then ensured it is the only tun inbound.
QString tunInterfaceName(const QJsonObject &config) {
    for (const QJsonValue &inbound : config.value(QStringLiteral("inbounds")).toArray())
        if (inbound.toObject().value(QStringLiteral("type")).toString() == QLatin1String("tun"))
            return inbound.toObject().value(QStringLiteral("interface_name")).toString();
    return {};
}
