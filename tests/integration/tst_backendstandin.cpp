/*
 * Starts a fresh StandinBackend on a ManualClock for each test and checks, through the real
 * HttpClient, that its answers have the shapes the client parses. The checks cover server lists
 * with decodable vmess configs, version-check verdicts and the public lookup-host responses. The
 * get and login helpers build a new client against baseUrl on every call. login posts credentials
 * and returns the token as bytes for a Bearer header. init must run before any helper, because it
 * installs the clock and the backend, and cleanup releases them in reverse order.
 */
#include "app/servers/quickserver.h"
#include "app/backend/httpclient.h"
#include "app/connection/tunnel/v2rayconfighelper.h"
#include "support/networktesting.h"
#include "support/standinbackend.h"

#include <QJsonArray>
#include <QJsonObject>

// The stand-in backend answers in the shapes the client relies on.
class BackendStandinTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinBackend> backend;
    // Installed as the current Clock in init, so awaitNetworkTask can advance it while it waits.
    ManualClock clock;

    HttpResponse get(const QString &path, const QUrlQuery &query = {}, const QByteArray &token = {}) {
        HttpClient client({backend->baseUrl()});
        HttpRequest request = HttpRequest::get(path, query);
        // An empty token sends no Authorization header, which is how the refused server list is
        // requested.
        if (!token.isEmpty())
            request.setHeader("Authorization", "Bearer " + token);
        return awaitNetworkTask(client.send(request), clock);
    }

    QByteArray login(const QString &username, const QString &password) {
        HttpClient client({backend->baseUrl()});
        OrderedJson body = OrderedJson::object();
        body.set(QStringLiteral("username"), username);
        body.set(QStringLiteral("password"), password);
        // A missing token field yields empty bytes, and get then treats them as no authorization.
        return awaitNetworkTask(client.post(QStringLiteral("/custom/v1/login"), body), clock)
            .body.toObject().value("token").toString().toUtf8();
    }

private slots:
    void init() {
        Clock::setCurrent(&clock);
        backend = std::make_unique<StandinBackend>();
        QVERIFY(backend->isRunning());
    }
    void cleanup() {
        backend.reset();
        Clock::setCurrent(nullptr);
    }

    void serversCarryValidVmessLinksOnTestNetAddresses() {
        const QByteArray token = login(QStringLiteral("free"), StandinBackend::password(QStringLiteral("free")));
        const QJsonArray servers = get(QStringLiteral("/custom/v1/servers"), QUrlQuery("platform=windows"), token).body.toArray();
        // At least five servers must be listed, and at least four of them must be V2Ray.
        QVERIFY(servers.size() >= 5);
        int vmess = 0;
        for (const QJsonValue &value : servers) {
            const QuickServer server = QuickServer::fromJson(value.toObject());
            // The address prefix is checked for every server, including those that are not V2Ray.
            QVERIFY(server.ip().startsWith(QStringLiteral("203.0.113.")));
            if (server.protocol() != QLatin1String("V2Ray"))
                continue;
            ++vmess;
            QVERIFY2(server.hasValidProtocolConfig(), qPrintable(server.name()));
            // The config is read with VmessLink::read and then decoded. Its add field must equal
            // the server's ip, so the link points at the server that is listed.
            const QJsonObject link = V2RayConfigHelper::decodeVmessUrl(VmessLink::read(server.config()));
            QVERIFY(V2RayConfigHelper::isValidVmessConfig(link));
            QCOMPARE(link.value("add").toString(), server.ip());
        }
        QVERIFY(vmess >= 4);

        // Without a token the list is refused.
        QVERIFY_THROWS_EXCEPTION(HttpRequestError, get(QStringLiteral("/custom/v1/servers")));
    }

    void versionCheckPassesThisBuild() {
        // Version code 11 passes and 9 gets update_required with a numeric minimum; codes in
        // between are not tested.
        QUrlQuery query(QStringLiteral("platform=windows&version_code=11"));
        QCOMPARE(get(QStringLiteral("/halvovpn/v1/app/version-check"), query).body.toObject().value("status").toString(),
                 QStringLiteral("ok"));
        query = QUrlQuery(QStringLiteral("platform=windows&version_code=9"));
        const QJsonObject wall = get(QStringLiteral("/halvovpn/v1/app/version-check"), query).body.toObject();
        QCOMPARE(wall.value("status").toString(), QStringLiteral("update_required"));
        QVERIFY(wall.value("minimum_version_code").isDouble());
    }

    void publicLookupHostsAnswerTheirRequestForms_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // expected only has to be a substring of the raw body, so each row checks a single field.
        // The unknown-address row expects a failure status inside a normal response rather than an
        // exception.
        QTest::newRow("echo as JSON") << "/ipify" << "format=json" << R"({"ip":"198.51.100.23"})";
        QTest::newRow("echo as text") << "/hosts/icanhazip" << "" << "198.51.100.23\n";
        QTest::newRow("httpbin origin") << "/hosts/httpbin/ip" << "" << R"({"origin":"198.51.100.23"})";
        QTest::newRow("provider A") << "/hosts/ip_api/json/203.0.113.10" << "" << "Germany";
        QTest::newRow("provider B") << "/hosts/ipinfo/203.0.113.10/json" << "" << "Frankfurt";
        QTest::newRow("provider C") << "/hosts/geoplugin/json.gp" << "ip=203.0.113.10" << "geoplugin_countryCode";
        QTest::newRow("provider D") << "/hosts/ipapi_co/203.0.113.10/json/" << "" << "DE";
        QTest::newRow("unknown address fails") << "/hosts/ip_api/json/192.0.2.1" << "" << R"("status":"fail")";
        QTest::newRow("geocoder") << "/hosts/nominatim/search" << "q=Germany&format=json&limit=1" << R"("lat":"51.1657")";
    }
    void publicLookupHostsAnswerTheirRequestForms() {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        const HttpResponse answer = get(path, QUrlQuery(query));
        // The raw body is the failure message, so a mismatch shows what the host actually
        // answered.
        QVERIFY2(QString::fromUtf8(answer.rawBody).contains(expected), answer.rawBody.constData());
    }
};

QTEST_GUILESS_MAIN(BackendStandinTest)
#include "tst_backendstandin.moc"
