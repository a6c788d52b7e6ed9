// The stand-in sing-box's configuration check (`sing-box check -c FILE`): every document the
// builder writes for the golden table passes it, and it refuses what sing-box 1.12 refuses,
// ending with exit code 1 and a FATAL line.
#include "app/core/logger.h"
#include "app/connection/tunnel/v2rayconfighelper.h"
#include "support/testing.h"
#include "support/vmessgoldens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {

// Built from the HALVO_STANDINS_DIR macro by joining string literals. initTestCase stops the run
// if no file is at this path.
const QString kSingBox = QStringLiteral(HALVO_STANDINS_DIR "/../bin/assets/windows/v2ray/sing-box.exe");

// exitCode stays -1 when the process does not end normally, and errors holds its standard error.
struct CheckResult {
    int exitCode = -1;
    QString errors;
};

// Overwrites config.json in the shared directory with document and runs "check -c" on it. Truncate
// makes each check see only its own document. A failed or short write, or a check still running
// after 60 s, calls qFatal and ends the whole run instead of failing one row.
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
    // A crash is reported as -1, so it can never compare equal to 0 or 1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// A change to the golden document.
using Edit = std::function<void(QJsonObject &)>;

// Applies change to the object reached by path, keys and list indexes joined by dots
// ("outbounds.0.transport"; "" for the document itself).
void changeAt(QJsonObject &object, QStringList path, const Edit &change) {
    // An empty path applies the change to this object itself; line... each non-empty path is
    // consumed one key at a time.
    if (path.isEmpty())
        return change(object);
    const QString key = path.takeFirst();
    // QJsonObject and QJsonArray hand out copies, so each level is edited as a copy and then
    // written back. For "outbounds.0.transport", "outbounds" names an array, "0" picks item 0, and
    // the remaining ["transport"] is applied inside that item.
    if (object.value(key).isArray()) {
        QJsonArray items = object.value(key).toArray();
        // An array step consumes two path parts, the key and then the index.
        const qsizetype index = path.takeFirst().toInt();
        QJsonObject item = items.at(index).toObject();
        changeAt(item, path, change);
        items.replace(index, item);
        object.insert(key, items);
    } else {
        // A missing key reads as an empty object, so the edit creates that key.
        QJsonObject inner = object.value(key).toObject();
        changeAt(inner, path, change);
        object.insert(key, inner);
    }
}

// SkipEmptyParts turns "" into an empty list, so that path edits the whole document. The path and
// the change are captured by value, so each row keeps its edit after the data function returns.
Edit at(const QString &path, Edit change) {
    return [path, change](QJsonObject &root) { changeAt(root, path.split(QLatin1Char('.'), Qt::SkipEmptyParts), change); };
}

} // namespace

// Lets Edit be a column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Edit)

class SingBoxStandinTest : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void initTestCase() {
        // Keeps log output from mixing with the test output.
        Logger::instance().setConsoleEnabled(false);
        QVERIFY(_dir.isValid());
        // On failure, the message names the path that was searched.
        QVERIFY2(QFileInfo::exists(kSingBox), qPrintable(kSingBox));
    }

    // Every row either gives a document the check accepts or is refused by the builder.
    void everyGoldenDocumentPassesOrIsRefused_data() { VmessGoldens::addRows(); }
    // A row's expected value is either a golden fixture's name or "!" followed by the error the
    // builder must raise.
    void everyGoldenDocumentPassesOrIsRefused() {
        QFETCH(QString, shareLink);
        QFETCH(QVariant, serverIp);
        QFETCH(QString, expected);
        QString document;
        try {
            document = V2RayConfigHelper::generateWindowsTunConfig(VmessGoldens::kInterface,
                                                                   VmessGoldens::serverIpOf(serverIp), VmessLink::read(shareLink));
        } catch (const AppError &error) {
            // mid(1) drops the "!". A row that expected a document fails here, because its name
            // loses its first letter.
            QCOMPARE(error.text(), expected.mid(1));
            return;
        }
        QVERIFY2(!expected.startsWith(QLatin1Char('!')), "the builder wrote a document it should refuse");
        // Reaching this point means the builder wrote a document, which the check must accept with
        // exit code 0.
        const CheckResult result = check(_dir, document.toUtf8());
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        // The golden file itself passes as well.
        QCOMPARE(check(_dir, VmessGoldens::fixture(expected)).exitCode, 0);
    }

    void refusesWhatSingBoxRefuses_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("reason");
        // set and drop build edits that capture their key and value by value.
        const auto set = [](const QString &key, const QJsonValue &value) {
            return [key, value](QJsonObject &object) { object.insert(key, value); };
        };
        const auto drop = [](const QString &key) { return [key](QJsonObject &object) { object.remove(key); }; };

        QTest::newRow("transport kcp") << at("outbounds.0.transport", set("type", "kcp"))
                                       << "outbounds[0].transport: unknown transport type: kcp";
        QTest::newRow("transport tcp") << at("outbounds.0.transport", set("type", "tcp"))
                                       << "outbounds[0].transport: unknown transport type: tcp";
        QTest::newRow("transport in upper case") << at("outbounds.0.transport", set("type", "WS"))
                                                 << "outbounds[0].transport: unknown transport type: WS";
        QTest::newRow("transport without type") << at("outbounds.0.transport", drop("type"))
                                                << "outbounds[0].transport: missing transport type";
        // Only the type changes, so the golden's ws-only "headers" field stays and is refused.
        QTest::newRow("ws field on grpc") << at("outbounds.0.transport", set("type", "grpc"))
                                          << "outbounds[0].transport: json: unknown field \"headers\"";
        // Removes tls and replaces the whole transport with a bare quic one.
        QTest::newRow("quic without TLS") << at("outbounds.0", [](QJsonObject &vmess) {
            vmess.remove("tls");
            vmess.insert("transport", QJsonObject{{"type", "quic"}});
        }) << "outbounds[0].transport: TLS required";
        // Replaces the transport object outright, so no ws field remains to be refused first.
        QTest::newRow("http host not text") << at("outbounds.0.transport", [](QJsonObject &t) {
            t = QJsonObject{{"type", "http"}, {"host", QJsonArray{1}}};
        }) << "outbounds[0].transport.host[0]: json: cannot unmarshal number into Go value of type string";
        QTest::newRow("outbound type in upper case") << at("outbounds.0", set("type", "VMess"))
                                                     << "outbounds[0]: unknown outbound type: VMess";
        QTest::newRow("uuid not UUID-shaped") << at("outbounds.0", set("uuid", "b831381d-6324-4d53-ad4f-8cda48b3081z"))
                                              << "outbounds[0].uuid: invalid uuid";
        QTest::newRow("port as text") << at("outbounds.0", set("server_port", "443"))
                                      << "outbounds[0].server_port: json: cannot unmarshal string into Go value of type uint16";
        // 65536 is one above the largest uint16, 65535.
        QTest::newRow("port out of range") << at("outbounds.0", set("server_port", 65536))
                                           << "outbounds[0].server_port: json: cannot unmarshal number 65536 into Go value of type uint16";
        // 0 fits a uint16 but is refused as a missing port.
        QTest::newRow("port 0") << at("outbounds.0", set("server_port", 0)) << "outbounds[0]: missing server port";
        QTest::newRow("port with a fraction") << at("outbounds.0", set("server_port", 443.5))
                                              << "outbounds[0].server_port: json: cannot unmarshal number 443.5 into Go value of type uint16";
        QTest::newRow("unknown cipher") << at("outbounds.0", set("security", "aes-256-gcm"))
                                        << "outbounds[0].security: unknown security: aes-256-gcm";
        QTest::newRow("unknown vmess field") << at("outbounds.0", set("alterId", 0))
                                             << "outbounds[0]: json: unknown field \"alterId\"";
        QTest::newRow("no server") << at("outbounds.0", drop("server")) << "outbounds[0]: missing server address";
        QTest::newRow("tls insecure as text") << at("outbounds.0.tls", set("insecure", "true"))
                                              << "outbounds[0].tls.insecure: json: cannot unmarshal string into Go value of type bool";
        QTest::newRow("tls unknown field") << at("outbounds.0.tls", set("sni", "cdn.example.com"))
                                           << "outbounds[0].tls: json: unknown field \"sni\"";
        QTest::newRow("tls alpn not text") << at("outbounds.0.tls", set("alpn", QJsonArray{true}))
                                           << "outbounds[0].tls.alpn[0]: json: cannot unmarshal bool into Go value of type string";
        QTest::newRow("inbound type in upper case") << at("inbounds.0", set("type", "TUN"))
                                                    << "inbounds[0]: unknown inbound type: TUN";
        QTest::newRow("tun stack unknown") << at("inbounds.0", set("stack", "lwip"))
                                           << "inbounds[0].stack: unknown stack: lwip";
        QTest::newRow("tun address not a prefix") << at("inbounds.0", set("address", QJsonArray{"172.19.0.1/33"}))
                                                  << "inbounds[0].address[0]: invalid prefix: 172.19.0.1/33";
        // The error names outbounds[1], the later of the two entries holding the tag.
        QTest::newRow("duplicate outbound tag") << at("outbounds.0", set("tag", "direct-out"))
                                                << "outbounds[1]: duplicate tag: direct-out";
        QTest::newRow("rule to a missing outbound") << at("route.rules.0", set("outbound", "nowhere"))
                                                    << "route.rules[0]: outbound not found: nowhere";
        QTest::newRow("rule without outbound") << at("route.rules.0", drop("outbound")) << "route.rules[0]: missing outbound";
        QTest::newRow("rule prefix not a prefix") << at("route.rules.0", set("ip_cidr", QJsonArray{"203.0.113.10/"}))
                                                  << "route.rules[0].ip_cidr[0]: invalid prefix: 203.0.113.10/";
        QTest::newRow("rule port as text") << at("route.rules.0", set("port", QJsonArray{"53"}))
                                           << "route.rules[0].port[0]: json: cannot unmarshal string into Go value of type uint16";
        QTest::newRow("rule unknown field") << at("route.rules.0", set("ip", QJsonArray{"0.0.0.0/0"}))
                                            << "route.rules[0]: json: unknown field \"ip\"";
        QTest::newRow("rule unknown action") << at("route.rules.0", set("action", "proxy"))
                                             << "route.rules[0].action: unknown rule action: proxy";
        QTest::newRow("rule unknown type") << at("route.rules.0", set("type", "and"))
                                           << "route.rules[0]: unknown rule type: and";
        QTest::newRow("resolver not a dns server") << at("route", set("default_domain_resolver", "dns-local"))
                                                   << "route.default_domain_resolver: dns server not found: dns-local";
        QTest::newRow("dns server without address") << at("dns.servers.0", drop("address"))
                                                    << "dns.servers[0]: missing server address";
        QTest::newRow("dns address of unknown scheme") << at("dns.servers.0", set("address", "doh://1.1.1.1"))
                                                       << "dns.servers[0].address: unknown dns server address: doh://1.1.1.1";
        QTest::newRow("dns address by name, no resolver") << at("dns.servers.0", set("address", "dns.example.com"))
                                                          << "dns.servers[0]: missing address_resolver for domain server address: dns.example.com";
        QTest::newRow("dns tls address by name, no resolver") << at("dns.servers.0", set("address", "tls://dns.example.com"))
                                                              << "dns.servers[0]: missing address_resolver for domain server address: tls://dns.example.com";
        QTest::newRow("dns server of unknown type") << at("dns.servers.0", set("type", "doh"))
                                                    << "dns.servers[0]: unknown dns server type: doh";
        QTest::newRow("log level unknown") << at("log", set("level", "verbose")) << "log.level: unknown log level: verbose";
        // The empty path edits the top level of the document.
        QTest::newRow("unknown top-level key") << at("", set("routing", QJsonObject()))
                                               << "json: unknown field \"routing\"";
    }
    void refusesWhatSingBoxRefuses() {
        QFETCH(Edit, edit);
        QFETCH(QString, reason);
        QJsonObject document = QJsonDocument::fromJson(VmessGoldens::fixture(QStringLiteral("ws_tls_server_ip"))).object();
        // The unedited golden must pass first, so a refusal below is caused by the edit alone.
        QCOMPARE(check(_dir, QJsonDocument(document).toJson()).exitCode, 0);
        edit(document);
        const CheckResult result = check(_dir, QJsonDocument(document).toJson());
        QCOMPARE(result.exitCode, 1);
        // The whole standard error is compared exactly, including the config path from check() and
        // the trailing newline.
        const QString expected = QStringLiteral("FATAL[0000] decode config at %1: %2\n")
                                     .arg(_dir.filePath(QStringLiteral("config.json")), reason);
        QCOMPARE(result.errors, expected);
    }
};

// QTEST_GUILESS_MAIN is enough for tests that start processes and read files.
QTEST_GUILESS_MAIN(SingBoxStandinTest)
#include "tst_singboxstandin.moc"
