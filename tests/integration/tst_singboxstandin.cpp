// The stand-in sing-box's configuration check (`sing-box check -c FILE`): every document the
// builder writes for the golden table passes it, and it refuses what sing-box 1.12 refuses,
// ending with exit code 1 and a FATAL line.
#include "app/core/logger.h"
#include "app/utils/v2rayconfighelper.h"
#include "support/testing.h"
#include "support/vmessgoldens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {

const QString kSingBox = QStringLiteral(HALVO_STANDINS_DIR "/../bin/assets/windows/v2ray/sing-box.exe");

struct CheckResult {
    int exitCode = -1;
    QString errors;
};

CheckResult check(const QTemporaryDir &dir, const QByteArray &document) {
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(document) != document.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    QProcess process;
    process.start(kSingBox, {QStringLiteral("check"), QStringLiteral("-c"), path});
    if (!process.waitForFinished(60000))
        qFatal("sing-box check did not end");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// The document of the first golden row, changed by edit.
using Edit = std::function<void(QJsonObject &)>;

// Changes the vmess outbound (the first outbound) of a document.
Edit onVmess(std::function<void(QJsonObject &)> change) {
    return [change](QJsonObject &root) {
        QJsonArray outbounds = root.value("outbounds").toArray();
        QJsonObject vmess = outbounds.at(0).toObject();
        change(vmess);
        outbounds.replace(0, vmess);
        root.insert("outbounds", outbounds);
    };
}

// Changes a member object of the vmess outbound ("transport", "tls").
Edit onVmessMember(const QString &key, std::function<void(QJsonObject &)> change) {
    return onVmess([key, change](QJsonObject &vmess) {
        QJsonObject member = vmess.value(key).toObject();
        change(member);
        vmess.insert(key, member);
    });
}

Edit onFirstOf(const QString &list, std::function<void(QJsonObject &)> change) {
    return [list, change](QJsonObject &root) {
        QJsonArray items = root.value(list).toArray();
        QJsonObject item = items.at(0).toObject();
        change(item);
        items.replace(0, item);
        root.insert(list, items);
    };
}

Edit onRoute(std::function<void(QJsonObject &)> change) {
    return [change](QJsonObject &root) {
        QJsonObject route = root.value("route").toObject();
        change(route);
        root.insert("route", route);
    };
}

Edit onFirstRule(std::function<void(QJsonObject &)> change) {
    return onRoute([change](QJsonObject &route) {
        QJsonArray rules = route.value("rules").toArray();
        QJsonObject rule = rules.at(0).toObject();
        change(rule);
        rules.replace(0, rule);
        route.insert("rules", rules);
    });
}

Edit onDnsServer(std::function<void(QJsonObject &)> change) {
    return [change](QJsonObject &root) {
        QJsonObject dns = root.value("dns").toObject();
        QJsonArray servers = dns.value("servers").toArray();
        QJsonObject server = servers.at(0).toObject();
        change(server);
        servers.replace(0, server);
        dns.insert("servers", servers);
        root.insert("dns", dns);
    };
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class SingBoxStandinTest : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void initTestCase() {
        Logger::instance().setConsoleEnabled(false);
        QVERIFY(_dir.isValid());
        QVERIFY2(QFileInfo::exists(kSingBox), qPrintable(kSingBox));
    }

    // Every row either gives a document the check accepts or is refused by the builder.
    void everyGoldenDocumentPassesOrIsRefused_data() { VmessGoldens::addRows(); }
    void everyGoldenDocumentPassesOrIsRefused() {
        QFETCH(QString, shareLink);
        QFETCH(QVariant, serverIp);
        QFETCH(QString, expected);
        QString document;
        try {
            document = V2RayConfigHelper::generateWindowsTunConfig(VmessGoldens::kInterface,
                                                                   VmessGoldens::serverIpOf(serverIp), shareLink);
        } catch (const AppError &error) {
            QCOMPARE(error.text(), expected.mid(1));
            return;
        }
        QVERIFY2(!expected.startsWith(QLatin1Char('!')), "the builder wrote a document it should refuse");
        const CheckResult result = check(_dir, document.toUtf8());
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        // The golden file itself passes as well.
        QCOMPARE(check(_dir, VmessGoldens::fixture(expected)).exitCode, 0);
    }

    void refusesWhatSingBoxRefuses_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("reason");
        const auto set = [](const QString &key, const QJsonValue &value) {
            return [key, value](QJsonObject &object) { object.insert(key, value); };
        };
        const auto drop = [](const QString &key) { return [key](QJsonObject &object) { object.remove(key); }; };

        QTest::newRow("transport kcp") << onVmessMember("transport", set("type", "kcp"))
                                       << "outbounds[0].transport: unknown transport type: kcp";
        QTest::newRow("transport tcp") << onVmessMember("transport", set("type", "tcp"))
                                       << "outbounds[0].transport: unknown transport type: tcp";
        QTest::newRow("transport in upper case") << onVmessMember("transport", set("type", "WS"))
                                                 << "outbounds[0].transport: unknown transport type: WS";
        QTest::newRow("transport without type") << onVmessMember("transport", drop("type"))
                                                << "outbounds[0].transport: missing transport type";
        QTest::newRow("ws field on grpc") << onVmessMember("transport", set("type", "grpc"))
                                          << "outbounds[0].transport: json: unknown field \"headers\"";
        QTest::newRow("quic without TLS") << Edit([](QJsonObject &root) {
            onVmess([](QJsonObject &vmess) { vmess.remove("tls"); })(root);
            onVmessMember("transport", [](QJsonObject &t) { t = QJsonObject{{"type", "quic"}}; })(root);
        }) << "outbounds[0].transport: TLS required";
        QTest::newRow("http host not text") << onVmessMember("transport", [](QJsonObject &t) {
            t = QJsonObject{{"type", "http"}, {"host", QJsonArray{1}}};
        }) << "outbounds[0].transport.host[0]: json: cannot unmarshal number into Go value of type string";
        QTest::newRow("outbound type in upper case") << onVmess(set("type", "VMess"))
                                                     << "outbounds[0]: unknown outbound type: VMess";
        QTest::newRow("uuid not UUID-shaped") << onVmess(set("uuid", "b831381d-6324-4d53-ad4f-8cda48b3081z"))
                                              << "outbounds[0].uuid: invalid uuid";
        QTest::newRow("port as text") << onVmess(set("server_port", "443"))
                                      << "outbounds[0].server_port: json: cannot unmarshal string into Go value of type uint16";
        QTest::newRow("port out of range") << onVmess(set("server_port", 65536))
                                           << "outbounds[0].server_port: json: cannot unmarshal number 65536 into Go value of type uint16";
        QTest::newRow("port 0") << onVmess(set("server_port", 0)) << "outbounds[0]: missing server port";
        QTest::newRow("port with a fraction") << onVmess(set("server_port", 443.5))
                                              << "outbounds[0].server_port: json: cannot unmarshal number 443.5 into Go value of type uint16";
        QTest::newRow("unknown cipher") << onVmess(set("security", "aes-256-gcm"))
                                        << "outbounds[0].security: unknown security: aes-256-gcm";
        QTest::newRow("unknown vmess field") << onVmess(set("alterId", 0))
                                             << "outbounds[0]: json: unknown field \"alterId\"";
        QTest::newRow("no server") << onVmess(drop("server")) << "outbounds[0]: missing server address";
        QTest::newRow("tls insecure as text") << onVmessMember("tls", set("insecure", "true"))
                                              << "outbounds[0].tls.insecure: json: cannot unmarshal string into Go value of type bool";
        QTest::newRow("tls unknown field") << onVmessMember("tls", set("sni", "cdn.example.com"))
                                           << "outbounds[0].tls: json: unknown field \"sni\"";
        QTest::newRow("tls alpn not text") << onVmessMember("tls", set("alpn", QJsonArray{true}))
                                           << "outbounds[0].tls.alpn[0]: json: cannot unmarshal bool into Go value of type string";
        QTest::newRow("inbound type in upper case") << onFirstOf("inbounds", set("type", "TUN"))
                                                    << "inbounds[0]: unknown inbound type: TUN";
        QTest::newRow("tun stack unknown") << onFirstOf("inbounds", set("stack", "lwip"))
                                           << "inbounds[0].stack: unknown stack: lwip";
        QTest::newRow("tun address not a prefix") << onFirstOf("inbounds", set("address", QJsonArray{"172.19.0.1/33"}))
                                                  << "inbounds[0].address[0]: invalid prefix: 172.19.0.1/33";
        QTest::newRow("duplicate outbound tag") << onFirstOf("outbounds", set("tag", "direct-out"))
                                                << "outbounds[1]: duplicate tag: direct-out";
        QTest::newRow("rule to a missing outbound") << onFirstRule(set("outbound", "nowhere"))
                                                    << "route.rules[0]: outbound not found: nowhere";
        QTest::newRow("rule without outbound") << onFirstRule(drop("outbound")) << "route.rules[0]: missing outbound";
        QTest::newRow("rule prefix not a prefix") << onFirstRule(set("ip_cidr", QJsonArray{"203.0.113.10/"}))
                                                  << "route.rules[0].ip_cidr[0]: invalid prefix: 203.0.113.10/";
        QTest::newRow("rule port as text") << onFirstRule(set("port", QJsonArray{"53"}))
                                           << "route.rules[0].port[0]: json: cannot unmarshal string into Go value of type uint16";
        QTest::newRow("rule unknown field") << onFirstRule(set("ip", QJsonArray{"0.0.0.0/0"}))
                                            << "route.rules[0]: json: unknown field \"ip\"";
        QTest::newRow("rule unknown action") << onFirstRule(set("action", "proxy"))
                                             << "route.rules[0].action: unknown rule action: proxy";
        QTest::newRow("rule unknown type") << onFirstRule(set("type", "and"))
                                           << "route.rules[0]: unknown rule type: and";
        QTest::newRow("resolver not a dns server") << onRoute(set("default_domain_resolver", "dns-local"))
                                                   << "route.default_domain_resolver: dns server not found: dns-local";
        QTest::newRow("dns server without address") << onDnsServer(drop("address"))
                                                    << "dns.servers[0]: missing server address";
        QTest::newRow("dns address of unknown scheme") << onDnsServer(set("address", "doh://1.1.1.1"))
                                                       << "dns.servers[0].address: unknown dns server address: doh://1.1.1.1";
        QTest::newRow("dns address by name, no resolver") << onDnsServer(set("address", "dns.example.com"))
                                                          << "dns.servers[0]: missing address_resolver for domain server address: dns.example.com";
        QTest::newRow("dns tls address by name, no resolver") << onDnsServer(set("address", "tls://dns.example.com"))
                                                              << "dns.servers[0]: missing address_resolver for domain server address: tls://dns.example.com";
        QTest::newRow("dns server of unknown type") << onDnsServer(set("type", "doh"))
                                                    << "dns.servers[0]: unknown dns server type: doh";
        QTest::newRow("log level unknown") << Edit([](QJsonObject &root) {
            root.insert("log", QJsonObject{{"level", "verbose"}});
        }) << "log.level: unknown log level: verbose";
        QTest::newRow("unknown top-level key") << Edit([](QJsonObject &root) { root.insert("routing", QJsonObject()); })
                                               << "json: unknown field \"routing\"";
    }
    void refusesWhatSingBoxRefuses() {
        QFETCH(Edit, edit);
        QFETCH(QString, reason);
        QJsonObject document = QJsonDocument::fromJson(VmessGoldens::fixture(QStringLiteral("ws_tls_server_ip"))).object();
        QCOMPARE(check(_dir, QJsonDocument(document).toJson()).exitCode, 0);
        edit(document);
        const CheckResult result = check(_dir, QJsonDocument(document).toJson());
        QCOMPARE(result.exitCode, 1);
        const QString expected = QStringLiteral("FATAL[0000] decode config at %1: %2\n")
                                     .arg(_dir.filePath(QStringLiteral("config.json")), reason);
        QCOMPARE(result.errors, expected);
    }
};

QTEST_GUILESS_MAIN(SingBoxStandinTest)
#include "tst_singboxstandin.moc"
