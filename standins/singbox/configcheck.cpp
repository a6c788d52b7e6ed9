#include "configcheck.h"

#include <QJsonArray>
#include <QSet>
#include <arpa/inet.h>

namespace {

bool isInteger(const QJsonValue &value) {
    const QVariant v = value.toVariant();
    return value.isDouble() && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int);
}

bool isPrefix(const QString &text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return false;
    const QByteArray address = text.left(slash).toLatin1();
    bool ok = false;
    const int bits = text.mid(slash + 1).toInt(&ok);
    unsigned char buffer[16];
    if (!ok)
        return false;
    if (inet_pton(AF_INET, address.constData(), buffer) == 1)
        return bits >= 0 && bits <= 32;
    if (inet_pton(AF_INET6, address.constData(), buffer) == 1)
        return bits >= 0 && bits <= 128;
    return false;
}

class Checker {
public:
    QString problem;

    bool need(const QJsonObject &object, const QString &path, const QString &key, QJsonValue::Type type,
              QJsonValue *out = nullptr) {
        if (!object.contains(key))
            return fail(path, QStringLiteral("missing field \"%1\"").arg(key));
        const QJsonValue value = object.value(key);
        if (value.type() != type)
            return fail(path + QLatin1Char('.') + key, QStringLiteral("wrong type"));
        if (out)
            *out = value;
        return true;
    }

    bool needInteger(const QJsonObject &object, const QString &path, const QString &key, qint64 min, qint64 max) {
        QJsonValue value;
        if (!need(object, path, key, QJsonValue::Double, &value))
            return false;
        if (!isInteger(value) || value.toInteger() < min || value.toInteger() > max)
            return fail(path + QLatin1Char('.') + key, QStringLiteral("not an integer in %1..%2").arg(min).arg(max));
        return true;
    }

    bool needText(const QJsonObject &object, const QString &path, const QString &key, bool nonEmpty = false) {
        QJsonValue value;
        if (!need(object, path, key, QJsonValue::String, &value))
            return false;
        if (nonEmpty && value.toString().isEmpty())
            return fail(path + QLatin1Char('.') + key, QStringLiteral("empty"));
        return true;
    }

    bool prefixes(const QJsonObject &object, const QString &path, const QString &key) {
        QJsonValue value;
        if (!need(object, path, key, QJsonValue::Array, &value))
            return false;
        for (const QJsonValue &item : value.toArray())
            if (!item.isString() || !isPrefix(item.toString()))
                return fail(path + QLatin1Char('.') + key,
                            QStringLiteral("invalid prefix \"%1\"").arg(item.toVariant().toString()));
        return true;
    }

    bool fail(const QString &path, const QString &reason) {
        if (problem.isEmpty())
            problem = path + QStringLiteral(": ") + reason;
        return false;
    }
};

bool checkTun(Checker &c, const QJsonObject &in, const QString &path) {
    return c.needText(in, path, QStringLiteral("tag"), true) && c.needText(in, path, QStringLiteral("interface_name"), true) &&
           c.prefixes(in, path, QStringLiteral("address")) && c.needInteger(in, path, QStringLiteral("mtu"), 576, 65535) &&
           c.needText(in, path, QStringLiteral("stack"), true) && c.need(in, path, QStringLiteral("auto_route"), QJsonValue::Bool) &&
           c.need(in, path, QStringLiteral("strict_route"), QJsonValue::Bool);
}

bool checkTls(Checker &c, const QJsonObject &tls, const QString &path) {
    QJsonValue alpn;
    if (!(c.need(tls, path, QStringLiteral("enabled"), QJsonValue::Bool) && c.needText(tls, path, QStringLiteral("server_name"), true) &&
          c.need(tls, path, QStringLiteral("insecure"), QJsonValue::Bool) &&
          c.need(tls, path, QStringLiteral("alpn"), QJsonValue::Array, &alpn)))
        return false;
    for (const QJsonValue &item : alpn.toArray())
        if (!item.isString())
            return c.fail(path + QStringLiteral(".alpn"), QStringLiteral("wrong type"));
    return true;
}

bool checkVmess(Checker &c, const QJsonObject &out, const QString &path) {
    QJsonValue transport;
    if (!(c.needText(out, path, QStringLiteral("server"), true) && c.needInteger(out, path, QStringLiteral("server_port"), 1, 65535) &&
          c.needText(out, path, QStringLiteral("uuid"), true) && c.needInteger(out, path, QStringLiteral("alter_id"), 0, 65535) &&
          c.needText(out, path, QStringLiteral("security"), true) &&
          c.need(out, path, QStringLiteral("transport"), QJsonValue::Object, &transport) &&
          c.needText(transport.toObject(), path + QStringLiteral(".transport"), QStringLiteral("type"), true)))
        return false;
    if (out.contains(QStringLiteral("tls"))) {
        QJsonValue tls;
        return c.need(out, path, QStringLiteral("tls"), QJsonValue::Object, &tls) &&
               checkTls(c, tls.toObject(), path + QStringLiteral(".tls"));
    }
    return true;
}

} // namespace

QString checkConfiguration(const QJsonObject &config) {
    Checker c;
    QJsonValue log, dns, inbounds, outbounds, route;
    if (!(c.need(config, QStringLiteral("$"), QStringLiteral("log"), QJsonValue::Object, &log) &&
          c.need(config, QStringLiteral("$"), QStringLiteral("dns"), QJsonValue::Object, &dns) &&
          c.need(config, QStringLiteral("$"), QStringLiteral("inbounds"), QJsonValue::Array, &inbounds) &&
          c.need(config, QStringLiteral("$"), QStringLiteral("outbounds"), QJsonValue::Array, &outbounds) &&
          c.need(config, QStringLiteral("$"), QStringLiteral("route"), QJsonValue::Object, &route)))
        return c.problem;

    const QJsonObject logObject = log.toObject();
    if (!(c.need(logObject, QStringLiteral("log"), QStringLiteral("disabled"), QJsonValue::Bool) &&
          c.needText(logObject, QStringLiteral("log"), QStringLiteral("level"), true) &&
          c.need(logObject, QStringLiteral("log"), QStringLiteral("timestamp"), QJsonValue::Bool)))
        return c.problem;

    QSet<QString> dnsTags;
    QJsonValue servers;
    if (!c.need(dns.toObject(), QStringLiteral("dns"), QStringLiteral("servers"), QJsonValue::Array, &servers))
        return c.problem;
    for (const QJsonValue &server : servers.toArray()) {
        const QJsonObject s = server.toObject();
        if (!c.needText(s, QStringLiteral("dns.servers[]"), QStringLiteral("tag"), true) ||
            !c.needText(s, QStringLiteral("dns.servers[]"), QStringLiteral("address"), true))
            return c.problem;
        dnsTags.insert(s.value(QStringLiteral("tag")).toString());
    }

    int tunCount = 0;
    for (const QJsonValue &inbound : inbounds.toArray()) {
        const QJsonObject in = inbound.toObject();
        if (!c.needText(in, QStringLiteral("inbounds[]"), QStringLiteral("type"), true))
            return c.problem;
        if (in.value(QStringLiteral("type")).toString() == QLatin1String("tun")) {
            ++tunCount;
            if (!checkTun(c, in, QStringLiteral("inbounds[tun]")))
                return c.problem;
        }
    }
    if (tunCount != 1)
        return QStringLiteral("inbounds: exactly one tun inbound expected");

    QSet<QString> outboundTags;
    for (const QJsonValue &outbound : outbounds.toArray()) {
        const QJsonObject out = outbound.toObject();
        if (!c.needText(out, QStringLiteral("outbounds[]"), QStringLiteral("type"), true) ||
            !c.needText(out, QStringLiteral("outbounds[]"), QStringLiteral("tag"), true))
            return c.problem;
        const QString tag = out.value(QStringLiteral("tag")).toString();
        if (out.value(QStringLiteral("type")).toString() == QLatin1String("vmess") &&
            !checkVmess(c, out, QStringLiteral("outbounds[%1]").arg(tag)))
            return c.problem;
        outboundTags.insert(tag);
    }

    const QJsonObject routeObject = route.toObject();
    QJsonValue rules;
    if (!c.need(routeObject, QStringLiteral("route"), QStringLiteral("rules"), QJsonValue::Array, &rules) ||
        !c.needText(routeObject, QStringLiteral("route"), QStringLiteral("default_domain_resolver"), true))
        return c.problem;
    if (!dnsTags.contains(routeObject.value(QStringLiteral("default_domain_resolver")).toString()))
        return QStringLiteral("route.default_domain_resolver: dns server not found");
    for (const QJsonValue &rule : rules.toArray()) {
        const QJsonObject r = rule.toObject();
        const QString path = QStringLiteral("route.rules[]");
        if (!c.needText(r, path, QStringLiteral("outbound"), true))
            return c.problem;
        if (!outboundTags.contains(r.value(QStringLiteral("outbound")).toString()))
            return path + QStringLiteral(": outbound not found: ") + r.value(QStringLiteral("outbound")).toString();
        if (r.contains(QStringLiteral("ip_cidr")) && !c.prefixes(r, path, QStringLiteral("ip_cidr")))
            return c.problem;
        if (r.contains(QStringLiteral("port"))) {
            QJsonValue ports;
            if (!c.need(r, path, QStringLiteral("port"), QJsonValue::Array, &ports))
                return c.problem;
            for (const QJsonValue &port : ports.toArray())
                if (!isInteger(port) || port.toInteger() < 0 || port.toInteger() > 65535)
                    return path + QStringLiteral(".port: not a port");
        }
    }
    return {};
}

QString tunInterfaceName(const QJsonObject &config) {
    for (const QJsonValue &inbound : config.value(QStringLiteral("inbounds")).toArray())
        if (inbound.toObject().value(QStringLiteral("type")).toString() == QLatin1String("tun"))
            return inbound.toObject().value(QStringLiteral("interface_name")).toString();
    return {};
}
