/*
 * Supplies the rows of a Qt data-driven test of the vmess builder: each row pairs a share link and
 * an optional server IP with either the name of a golden sing-box document or "!" and the expected
 * error text. addRows declares the three columns and must run inside a test's data function; the
 * test then reads serverIp through serverIpOf and loads the golden text with fixture. link builds
 * links from JSON in which ID is replaced by kUuid. Several rows expect the same golden file, so
 * different spellings of one setting must yield byte-for-byte the same document.
 */
#pragma once

#include "support/serverfixtures.h"

#include <QFile>
#include <QVariant>
#include <QtTest>

// The table of share links and the sing-box documents the builder writes for them (the
// golden files in tests/fixtures/v2ray), or the error it refuses them with ("!" + text).
namespace VmessGoldens {

// The rows for a bad id derive from this value: one keeps its 36 characters with other characters
// where the dashes stand, one drops its last character to make 35.
inline const QString kUuid = QStringLiteral("b831381d-6324-4d53-ad4f-8cda48b30811");
inline const QString kInterface = QStringLiteral("HalvoVPN-Tun-1767268800000");

// A share link from a JSON text in which ID stands for the fixture's user id.
inline QString link(const char *json) { return ServerFixtures::shareLink(QByteArray(json).replace("ID", kUuid.toUtf8())); }

// A missing golden file ends the whole test program through qFatal, not just one row.
inline QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(HALVO_SOURCE_DIR "/tests/fixtures/v2ray/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A null variant (the rows' none) gives no server IP; any other value is passed on as its text.
inline std::optional<QString> serverIpOf(const QVariant &value) {
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// Columns shareLink (QString), serverIp (QVariant: null for none) and expected (QString:
// fixture name, or "!" + the error's text).
inline void addRows() {
    // Columns are declared before the rows, and each row streams its values in this column order.
    QTest::addColumn<QString>("shareLink");
    QTest::addColumn<QVariant>("serverIp");
    QTest::addColumn<QString>("expected");

    const QVariant none;
    // Shared by the rows whose fields fail validation, which all expect this same message.
    const QString invalid = QStringLiteral("!Exception: Invalid vmess configuration");
    // Every field here is a string, including the port "443"; the next row gives its port as the
    // number 8080.
    QTest::newRow("ws, TLS by host, server IP") << link(R"({"v":"2","ps":"Frankfurt 1","add":"203.0.113.10","port":"443","id":"ID","aid":"0","scy":"auto","net":"ws","type":"none","host":"cdn.example.com","path":"/ray","tls":"tls","sni":""})")
                                                << QVariant(QStringLiteral("203.0.113.10")) << QStringLiteral("ws_tls_server_ip");
    // Upper-case "WS" still expects the ws document, as "TCP" and "gRPC" do below: the table
    // expects network names to match regardless of case.
    QTest::newRow("ws upper case, no host, no TLS, no server IP") << link(R"({"add":"vpn.example.com","port":8080,"id":"ID","net":"WS","host":""})")
                                                                 << none << QStringLiteral("ws_plain");
    QTest::newRow("ws, TLS, Host from address, IP in sni") << link(R"({"add":"edge.example.com","port":"443","id":"ID","net":"ws","path":"","tls":"tls","sni":"198.51.100.7"})")
                                                          << QVariant(QStringLiteral("198.51.100.7")) << QStringLiteral("ws_tls_ip_sni");
    QTest::newRow("tcp with http header and host") << link(R"({"add":"vpn.example.com","port":"80","id":"ID","net":"tcp","type":"http","host":"a.example.com,b.example.com","path":"/get"})")
                                                   << none << QStringLiteral("tcp_http_host");
    QTest::newRow("tcp with http header, no host") << link(R"({"add":"vpn.example.com","port":"80","id":"ID","net":"TCP","type":"http"})")
                                                   << none << QStringLiteral("tcp_http_no_host");
    // With no net key the link counts as TCP; the server IP is given while the address is a host
    // name.
    QTest::newRow("no network, no aid, scy null") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","scy":null,"security":"auto","tls":"tls"})")
                                                  << QVariant(QStringLiteral("192.0.2.44")) << QStringLiteral("tcp_default_tls_host_name");
    QTest::newRow("plain tcp") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"tcp","type":"none"})")
                               << none << QStringLiteral("tcp_plain");
    // Expects the same document as the explicit "tcp" row above, so an empty net is read as TCP.
    QTest::newRow("empty network is plain tcp") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":""})")
                                                << none << QStringLiteral("tcp_plain");
    // With both set, serviceName wins and path is ignored; the next row uses path when serviceName
    // is missing, and the one after uses a default when both are missing.
    QTest::newRow("grpc service name") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"grpc","serviceName":"halvo","path":"/ignored"})")
                                       << none << QStringLiteral("grpc_service_name");
    QTest::newRow("grpc path as service name") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"grpc","path":"grpc-path"})")
                                               << none << QStringLiteral("grpc_path");
    QTest::newRow("grpc default service name") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"gRPC"})")
                                               << none << QStringLiteral("grpc_default");
    QTest::newRow("h2 with TLS") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"h2","host":"h2.example.com","path":"/h2","tls":"tls"})")
                                 << none << QStringLiteral("h2_tls");
    // "http" expects the h2 document of the previous row.
    QTest::newRow("http is h2") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"http","host":"h2.example.com","path":"/h2","tls":"tls"})")
                                << none << QStringLiteral("h2_tls");
    QTest::newRow("httpupgrade") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"httpupgrade","host":"cdn.example.com","path":"/up"})")
                                 << none << QStringLiteral("httpupgrade_host");
    QTest::newRow("quic with TLS") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic","tls":"tls"})")
                                   << none << QStringLiteral("quic_tls");
    // Only a dotted IPv4 address enters the document; anything else counts as none.
    QTest::newRow("empty server IP") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic","tls":"tls"})")
                                     << QVariant(QString()) << QStringLiteral("quic_tls");
    QTest::newRow("host name as server IP") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic","tls":"tls"})")
                                            << QVariant(QStringLiteral("evil.example.com/0\"")) << QStringLiteral("quic_tls");
    // The trailing newline makes the whole value fail the dotted IPv4 check, so the document is
    // the same as with no IP.
    QTest::newRow("address with a final newline as server IP") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic","tls":"tls"})")
                                                               << QVariant(QStringLiteral("10.0.0.1\n")) << QStringLiteral("quic_tls");
    // The same JSON as the quic rows, Base64 encoded without its trailing '=' padding, must still
    // decode.
    QTest::newRow("unpadded Base64") << QStringLiteral("vmess://") + QString::fromLatin1(QByteArray(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic","tls":"tls"})").replace("ID", kUuid.toUtf8()).toBase64(QByteArray::OmitTrailingEquals))
                                     << none << QStringLiteral("quic_tls");

    // sing-box has no mKCP transport and no QUIC without TLS: the builder refuses those links.
    QTest::newRow("kcp") << link(R"({"add":"198.51.100.20","port":"65535","id":"ID","aid":"2","net":"kcp","type":"wechat-video","seed":"s33d"})")
                         << QVariant(QStringLiteral("198.51.100.20")) << QStringLiteral("!Exception: Unsupported transport: kcp");
    // The key "network" stands in for "net", and the upper-case "KCP" appears lower-cased in the
    // error text.
    QTest::newRow("kcp in upper case, as network") << link(R"({"add":"198.51.100.20","port":"1","id":"ID","network":"KCP","seed":null})")
                                                   << none << QStringLiteral("!Exception: Unsupported transport: kcp");
    QTest::newRow("unknown network") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"domainsocket"})")
                                     << none << QStringLiteral("!Exception: Unsupported transport: domainsocket");
    QTest::newRow("quic without TLS") << link(R"({"add":"vpn.example.com","port":"443","id":"ID","net":"quic"})")
                                      << none << QStringLiteral("!Exception: Unsupported transport: quic without TLS");

    // '@' is outside the Base64 alphabet, and the next row shows a space inside the text is
    // refused as well.
    QTest::newRow("bad base64") << QStringLiteral("vmess://eyJhZGQi@@@") << none
                                << QStringLiteral("!Exception: Invalid vmess URL format: Invalid Base64 data");
    QTest::newRow("base64 with spaces") << QStringLiteral("vmess://eyJh ZGQi") << none
                                        << QStringLiteral("!Exception: Invalid vmess URL format: Invalid Base64 data");
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so decoding fails before any JSON parsing.
    QTest::newRow("bad UTF-8") << ServerFixtures::shareLink("{\"add\":\"\xff\xfe\"}") << none
                               << QStringLiteral("!Exception: Invalid vmess URL format: Invalid UTF-8 text");
    // The text {"add": is 8 characters long, so offset 8 is the end of the input, where the object
    // is still open.
    QTest::newRow("bad JSON") << ServerFixtures::shareLink("{\"add\": ") << none
                              << QStringLiteral("!Exception: Invalid vmess URL format: Invalid JSON: unterminated object at offset 8");
    // Valid JSON whose top level is an array is refused, since only an object is accepted.
    QTest::newRow("JSON array") << ServerFixtures::shareLink("[1,2]") << none
                                << QStringLiteral("!Exception: Invalid vmess URL format: Not a JSON object");
    // Ports 0 and 65536 lie just outside 1..65535; the rows after them use a non-numeric and an
    // empty port.
    QTest::newRow("port 0") << link(R"({"add":"a.example.com","port":"0","id":"ID"})") << none << invalid;
    QTest::newRow("port 65536") << link(R"({"add":"a.example.com","port":65536,"id":"ID"})") << none << invalid;
    QTest::newRow("port x") << link(R"({"add":"a.example.com","port":"x","id":"ID"})") << none << invalid;
    QTest::newRow("port empty") << link(R"({"add":"a.example.com","port":"","id":"ID"})") << none << invalid;
    QTest::newRow("id without dash") << link(R"({"add":"a.example.com","port":"443","id":"b831381d06324a4d53aad4fa8cda48b30811"})") << none << invalid;
    QTest::newRow("id of 35 characters") << link(R"({"add":"a.example.com","port":"443","id":"b831381d-6324-4d53-ad4f-8cda48b3081"})") << none << invalid;
    // A missing address and a null address are refused the same way.
    QTest::newRow("no server address") << link(R"({"port":"443","id":"ID"})") << none << invalid;
    QTest::newRow("null server address") << link(R"({"add":null,"port":"443","id":"ID"})") << none << invalid;
    // A non-numeric alter id gets its own message, with the value quoted, instead of the shared
    // invalid text.
    QTest::newRow("alter id not an integer") << link(R"({"add":"a.example.com","port":"443","id":"ID","aid":"x1"})") << none
                                             << QStringLiteral("!Exception: Invalid integer: \"x1\"");
}

} // namespace VmessGoldens
