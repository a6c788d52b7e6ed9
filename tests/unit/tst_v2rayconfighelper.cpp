#include "app/core/logger.h"
#include "app/utils/v2rayconfighelper.h"
#include "support/orderedjsonreader.h"
#include "support/serverfixtures.h"
#include "support/testing.h"

#include <QFile>

namespace {
const QString kUuid = QStringLiteral("b831381d-6324-4d53-ad4f-8cda48b30811");


// A share link from a JSON text in which ID stands for the fixture's user id.
QString link(const char *json) { return ServerFixtures::shareLink(QByteArray(json).replace("ID", kUuid.toUtf8())); }

QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(HALVO_SOURCE_DIR "/tests/fixtures/v2ray/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

const QVariant kNoServerIp;
} // namespace

class V2RayConfigHelperTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Logger::instance().setConsoleEnabled(false); }

    void generatesTheExpectedDocument_data() {
        QTest::addColumn<QString>("shareLink");
        QTest::addColumn<QVariant>("serverIp");
        QTest::addColumn<QString>("expected"); // fixture name, or "!" + error text

        const QString invalid = QStringLiteral("!Exception: Invalid vmess configuration");
        QTest::newRow("ws, TLS by host, server IP") << link(R"({"v":"2","ps":"Frankfurt 1","add":"203.0.113.10","port":"443","id":"ID","aid":"0","scy":"auto","net":"ws","type":"none","host":"cdn.example.com","path":"/ray","tls":"tls","sni":""})")
                                                    << QVariant(QStringLiteral("203.0.113.10")) << QStringLiteral("ws_tls_server_ip");
        QTest::newRow("ws upper case, no host, no TLS, no server IP") << link(R"({"add":"vpn.example.com","port":8080,"id":"ID","net":"WS","host":""})")
                                                                     << kNoServerIp << QStringLiteral("ws_plain");
        QTest::newRow("ws, TLS, Host from address, IP in sni") << link(R"({"add":"edge.example.com","port":"443","id":"ID","net":"ws","path":"","tls":"tls","sni":"198.51.100.7"})")
                                                              << QVariant(QStringLiteral("198.51.100.7")) << QStringLiteral("ws_tls_ip_sni");
        QTest::newRow("kcp with header type and seed") << link(R"({"add":"198.51.100.20","port":"65535","id":"ID","aid":"2","net":"kcp","type":"wechat-video","seed":"s33d"})")
                                                       << QVariant(QStringLiteral("198.51.100.20")) << QStringLiteral("kcp_seed");
        QTest::newRow("kcp defaults") << link(R"({"add":"198.51.100.20","port":"1","id":"ID","network":"KCP","seed":null})")
                                      << kNoServerIp << QStringLiteral("kcp_defaults");
        QTest::newRow("tcp with http header and host") << link(R"({"add":"vpn.example.com","port":"80","id":"ID","net":"tcp","type":"http","host":"a.example.com,b.example.com","path":"/get"})")
                                                       << kNoServerIp << QStringLiteral("tcp_http_host");
        QTest::newRow("tcp with http header, no host") << link(R"({"add":"vpn.example.com","port":"80","id":"ID","net":"tcp","type":"http"})")
                                                       << kNoServerIp << QStringLiteral("tcp_http_no_host");
        QTest::newRow("no network, no aid, scy null") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","scy":null,"security":"auto","tls":"tls"})")
                                                      << QVariant(QStringLiteral("192.0.2.44")) << QStringLiteral("tcp_default_tls_host_name");
        QTest::newRow("grpc service name") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"grpc","serviceName":"halvo","path":"/ignored"})")
                                           << kNoServerIp << QStringLiteral("grpc_service_name");
        QTest::newRow("grpc path as service name") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"grpc","path":"grpc-path"})")
                                                   << kNoServerIp << QStringLiteral("grpc_path");
        QTest::newRow("grpc default service name") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"grpc"})")
                                                   << kNoServerIp << QStringLiteral("grpc_default");
        QTest::newRow("other network") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic"})")
                                       << kNoServerIp << QStringLiteral("other_network");
        // Only a dotted IPv4 address enters the document; anything else counts as none.
        QTest::newRow("empty server IP") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic"})")
                                         << QVariant(QString()) << QStringLiteral("other_network");
        QTest::newRow("host name as server IP") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic"})")
                                                << QVariant(QStringLiteral("evil.example.com/0\"")) << QStringLiteral("other_network");
        QTest::newRow("unpadded Base64") << QStringLiteral("vmess://") + QString::fromLatin1(QByteArray(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic"})").replace("ID", kUuid.toUtf8()).toBase64(QByteArray::OmitTrailingEquals))
                                         << kNoServerIp << QStringLiteral("other_network");

        QTest::newRow("bad base64") << QStringLiteral("vmess://eyJhZGQi@@@") << kNoServerIp
                                    << QStringLiteral("!Exception: Invalid vmess URL format: Invalid Base64 data");
        QTest::newRow("base64 with spaces") << QStringLiteral("vmess://eyJh ZGQi") << kNoServerIp
                                            << QStringLiteral("!Exception: Invalid vmess URL format: Invalid Base64 data");
        QTest::newRow("bad UTF-8") << ServerFixtures::shareLink("{\"add\":\"\xff\xfe\"}") << kNoServerIp
                                   << QStringLiteral("!Exception: Invalid vmess URL format: Invalid UTF-8 text");
        QTest::newRow("bad JSON") << ServerFixtures::shareLink("{\"add\": ") << kNoServerIp
                                  << QStringLiteral("!Exception: Invalid vmess URL format: Invalid JSON: unterminated object at offset 8");
        QTest::newRow("JSON array") << ServerFixtures::shareLink("[1,2]") << kNoServerIp
                                    << QStringLiteral("!Exception: Invalid vmess URL format: Not a JSON object");
        QTest::newRow("port 0") << link(R"({"add":"a.example.com","port":"0","id":"ID"})") << kNoServerIp << invalid;
        QTest::newRow("port 65536") << link(R"({"add":"a.example.com","port":65536,"id":"ID"})") << kNoServerIp << invalid;
        QTest::newRow("port x") << link(R"({"add":"a.example.com","port":"x","id":"ID"})") << kNoServerIp << invalid;
        QTest::newRow("port empty") << link(R"({"add":"a.example.com","port":"","id":"ID"})") << kNoServerIp << invalid;
        QTest::newRow("id without dash") << link(R"({"add":"a.example.com","port":"443","id":"b831381d06324a4d53aad4fa8cda48b30811"})") << kNoServerIp << invalid;
        QTest::newRow("id of 35 characters") << link(R"({"add":"a.example.com","port":"443","id":"b831381d-6324-4d53-ad4f-8cda48b3081"})") << kNoServerIp << invalid;
        QTest::newRow("no server address") << link(R"({"port":"443","id":"ID"})") << kNoServerIp << invalid;
        QTest::newRow("null server address") << link(R"({"add":null,"port":"443","id":"ID"})") << kNoServerIp << invalid;
        QTest::newRow("alter id not an integer") << link(R"({"add":"a.example.com","port":"443","id":"ID","aid":"x1"})") << kNoServerIp
                                                 << QStringLiteral("!Exception: Invalid integer: \"x1\"");
    }

    void generatesTheExpectedDocument() {
        QFETCH(QString, shareLink);
        QFETCH(QVariant, serverIp);
        QFETCH(QString, expected);
        const std::optional<QString> ip = serverIp.isNull() ? std::nullopt : std::optional<QString>(serverIp.toString());
        if (expected.startsWith(QLatin1Char('!'))) {
            try {
                V2RayConfigHelper::generateWindowsTunConfig(QStringLiteral("HalvoVPN-Tun-1"), ip, shareLink);
                QFAIL("no error raised");
            } catch (const AppError &error) {
                QCOMPARE(error.text(), expected.mid(1));
            }
            return;
        }
        const QString text = V2RayConfigHelper::generateWindowsTunConfig(QStringLiteral("HalvoVPN-Tun-1767268800000"), ip, shareLink);
        QVERIFY2(!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('\n')), "document is not compact");
        const auto actual = OrderedJsonReader::parse(text.toUtf8());
        QVERIFY2(actual, "output is not JSON");
        const auto golden = OrderedJsonReader::parse(fixture(expected));
        QVERIFY2(golden, "fixture is not JSON");
        const QString difference = OrderedJsonReader::firstDifference(*actual, *golden);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void summarisesTheLink_data() {
        QTest::addColumn<QString>("shareLink");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("full") << link(R"({"add":"vpn.example.com","port":443,"id":"ID","net":"ws","network":"grpc","tls":"tls","ps":"Tokyo 2"})")
                              << QStringList{"vpn.example.com", "443", "VMess", "ws", "tls", "Tokyo 2"};
        // The summary reads "net" only.
        QTest::newRow("empty") << link(R"({"network":"grpc"})")
                               << QStringList{"Unknown", "Unknown", "VMess", "tcp", "none", "Unknown Server"};
    }

    void summarisesTheLink() {
        QFETCH(QString, shareLink);
        QFETCH(QStringList, expected);
        const auto info = V2RayConfigHelper::getServerInfo(V2RayConfigHelper::decodeVmessUrl(shareLink));
        QCOMPARE((QStringList{info.address, info.port, info.protocol, info.network, info.security, info.remark}), expected);
    }

    void neverLogsTheUserId() {
        LogCapture capture;
        V2RayConfigHelper::generateWindowsTunConfig(QStringLiteral("HalvoVPN-Tun-1"), std::nullopt,
                                                    link(R"({"add":"vpn.example.com","port":"443","id":"ID"})"));
        QVERIFY(!capture.lines().isEmpty());
        QVERIFY(!capture.joined().contains(kUuid));
    }
};

QTEST_GUILESS_MAIN(V2RayConfigHelperTest)
#include "tst_v2rayconfighelper.moc"
