/*
 * Checks V2RayConfigHelper's Windows TUN document against golden fixtures from VmessGoldens. Each
 * golden row gives a share link, an optional server IP and either a fixture name or, after a
 * leading '!', the text of the AppError expected instead. The output must be compact JSON and is
 * compared with the fixture through OrderedJsonReader, which reports the first difference. Further
 * tests pin when certificate checks are turned off, what getServerInfo reads from a decoded link,
 * and that the user id never reaches the log.
 */
#include "app/core/logger.h"
#include "app/connection/tunnel/v2rayconfighelper.h"
#include "support/orderedjsonreader.h"
#include "support/testing.h"
#include "support/vmessgoldens.h"

#include <QJsonArray>
#include <QJsonDocument>

using VmessGoldens::fixture;
using VmessGoldens::kUuid;
using VmessGoldens::link;

class V2RayConfigHelperTest : public QObject {
    Q_OBJECT
private slots:
    // Console logging is off for the whole run; neverLogsTheUserId shows that LogCapture still
    // receives the lines.
    void initTestCase() { Logger::instance().setConsoleEnabled(false); }

    void generatesTheExpectedDocument_data() { VmessGoldens::addRows(); }

    void generatesTheExpectedDocument() {
        QFETCH(QString, shareLink);
        QFETCH(QVariant, serverIp);
        QFETCH(QString, expected);
        const std::optional<QString> ip = VmessGoldens::serverIpOf(serverIp);
        // A '!' row must throw: reaching QFAIL means no AppError was raised, and the text after
        // the mark must match the error exactly.
        if (expected.startsWith(QLatin1Char('!'))) {
            try {
                V2RayConfigHelper::generateWindowsTunConfig(QStringLiteral("HalvoVPN-Tun-1"), ip, VmessLink::read(shareLink));
                QFAIL("no error raised");
            } catch (const AppError &error) {
                QCOMPARE(error.text(), expected.mid(1));
            }
            return;
        }
        const QString text = V2RayConfigHelper::generateWindowsTunConfig(VmessGoldens::kInterface, ip, VmessLink::read(shareLink));
        // Any space or newline fails the check, so the output must be written compact, not
        // indented.
        QVERIFY2(!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('\n')), "document is not compact");
        const auto actual = OrderedJsonReader::parse(text.toUtf8());
        QVERIFY2(actual, "output is not JSON");
        const auto golden = OrderedJsonReader::parse(fixture(expected));
        QVERIFY2(golden, "fixture is not JSON");
        // An empty difference means the documents match; otherwise the difference text becomes the
        // failure message.
        const QString difference = OrderedJsonReader::firstDifference(*actual, *golden);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Certificate checks are off only for a server named by a whole dotted address.
    void insecureOnlyForAWholeAddress_data() {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<bool>("insecure");
        QTest::newRow("address") << "10.0.0.1" << true;
        QTest::newRow("groups above 255") << "999.1.1.1" << true;
        QTest::newRow("address and a final newline") << "10.0.0.1\n" << false;
        QTest::newRow("address after a letter") << "a10.0.0.1" << false;
        QTest::newRow("host name") << "vpn.example.com" << false;
    }
    void insecureOnlyForAWholeAddress() {
        QFETCH(QString, serverName);
        QFETCH(bool, insecure);
        // The address is a host name, so only the sni value decides; the tls object is read from
        // the first outbound.
        QJsonObject shareLink{{"add", "vpn.example.com"}, {"port", "443"}, {"id", kUuid}, {"tls", "tls"}, {"sni", serverName}};
        const QString text = V2RayConfigHelper::generateWindowsTunConfig(
            VmessGoldens::kInterface, std::nullopt, VmessLink::read(ServerFixtures::shareLink(shareLink)));
        const QJsonObject tls = QJsonDocument::fromJson(text.toUtf8())
                                    .object()
                                    .value("outbounds")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value("tls")
                                    .toObject();
        QCOMPARE(tls.value("server_name").toString(), serverName);
        QCOMPARE(tls.value("insecure").toBool(), insecure);
    }

    void summarisesTheLink_data() {
        QTest::addColumn<QString>("shareLink");
        QTest::addColumn<QStringList>("expected");
        // The full row sets both "net" and "network", and the summary takes "ws" from "net". Empty
        // fields read as "Unknown", "tcp", "none" and "Unknown Server", while the protocol is
        // always "VMess".
        QTest::newRow("full") << link(R"({"add":"vpn.example.com","port":443,"id":"ID","net":"ws","network":"grpc","tls":"tls","ps":"Tokyo 2"})")
                              << QStringList{"vpn.example.com", "443", "VMess", "ws", "tls", "Tokyo 2"};
        // The summary reads "net" only.
        QTest::newRow("empty") << link(R"({"network":"grpc"})")
                               << QStringList{"Unknown", "Unknown", "VMess", "tcp", "none", "Unknown Server"};
    }

    void summarisesTheLink() {
        QFETCH(QString, shareLink);
        QFETCH(QStringList, expected);
        const auto info = V2RayConfigHelper::getServerInfo(V2RayConfigHelper::decodeVmessUrl(VmessLink::read(shareLink)));
        QCOMPARE((QStringList{info.address, info.port, info.protocol, info.network, info.security, info.remark}), expected);
    }

    void neverLogsTheUserId() {
        LogCapture capture;
        V2RayConfigHelper::generateWindowsTunConfig(QStringLiteral("HalvoVPN-Tun-1"), std::nullopt,
                                                    VmessLink::read(link(R"({"add":"vpn.example.com","port":"443","id":"ID"})")));
        // Requiring at least one captured line keeps the search for kUuid from passing on an empty
        // log.
        QVERIFY(!capture.lines().isEmpty());
        QVERIFY(!capture.joined().contains(kUuid));
    }
};

QTEST_GUILESS_MAIN(V2RayConfigHelperTest)
#include "tst_v2rayconfighelper.moc"
