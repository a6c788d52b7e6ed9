/*
 * Tests QuickServer, a server record built either from a backend JSON object or from its own
 * cached JSON form. Data rows copy a ServerFixtures record and add or remove one key with the
 * local with and without helpers. A generic slot then reads one property back by name through the
 * gadget's meta-object. Other slots cover records rejected for wrong JSON types, the cache round
 * trip, protocol config checks, platform compatibility, numbered display names and equality.
 */
#include "support/serverfixtures.h"
#include "support/testing.h"

#include "app/servers/quickserver.h"

#include <QJsonArray>

using namespace ServerFixtures;

namespace {
// Takes the record by value, so each row changes its own copy and the shared base stays as
// fixture-built.
QJsonObject with(QJsonObject record, const QString &key, const QJsonValue &value) {
    record.insert(key, value);
    return record;
}
QJsonObject without(QJsonObject record, const QString &key) {
    record.remove(key);
    return record;
}
} // namespace

class QuickServerTest : public QObject {
    Q_OBJECT
private slots:
    void fromBackendRecord_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QJsonObject base = record("1", "Germany");
        QTest::newRow("country capitalised") << base << "countryCode" << "DE";
        // The code comes from the country name as written: Germany maps to DE, while another
        // language or a leading blank falls back to XX.
        QTest::newRow("country other language") << with(base, "country", "Deutschland") << "countryCode" << "XX";
        QTest::newRow("country leading blank") << with(base, "country", " germany") << "countryCode" << "XX";
        QTest::newRow("country absent") << without(base, "country") << "country" << "Unknown";
        QTest::newRow("country absent code") << without(base, "country") << "countryCode" << "XX";
        QTest::newRow("country null") << with(base, "country", QJsonValue::Null) << "country" << "Unknown";
        // A numeric ID is read as its digits, the lower-case id key is used when ID is absent, and
        // with neither key the id is empty.
        QTest::newRow("id number") << with(base, "ID", 42) << "id" << "42";
        QTest::newRow("id lower-case key") << with(without(base, "ID"), "id", "7") << "id" << "7";
        QTest::newRow("id absent") << without(base, "ID") << "id" << "";
        QTest::newRow("name absent") << without(base, "name") << "name" << "Unknown Server";
        QTest::newRow("protocol absent") << without(base, "protocol") << "protocol" << "V2Ray";
        // Among these rows only the text YES and the number 1 make a server private; 2, the text 0
        // and a missing key all give false.
        QTest::newRow("private YES") << with(base, "is_private", "YES") << "isPrivate" << "true";
        QTest::newRow("private 1") << with(base, "is_private", 1) << "isPrivate" << "true";
        QTest::newRow("private 2") << with(base, "is_private", 2) << "isPrivate" << "false";
        QTest::newRow("private text 0") << with(base, "is_private", "0") << "isPrivate" << "false";
        QTest::newRow("private absent") << base << "isPrivate" << "false";
        // Whole-number quality is good from 80, medium from 50 to 79 and poor below 50; the
        // fraction 75.5 reads good, and of the words Excellent is good, Moderate medium, bad poor
        // and the unlisted superb good.
        QTest::newRow("quality 80") << with(base, "quality", 80) << "quality" << "good";
        QTest::newRow("quality 79") << with(base, "quality", 79) << "quality" << "medium";
        QTest::newRow("quality 50") << with(base, "quality", 50) << "quality" << "medium";
        QTest::newRow("quality 49") << with(base, "quality", 49) << "quality" << "poor";
        QTest::newRow("quality 75.5") << with(base, "quality", 75.5) << "quality" << "good";
        QTest::newRow("quality Excellent") << with(base, "quality", "Excellent") << "quality" << "good";
        QTest::newRow("quality Moderate") << with(base, "quality", "Moderate") << "quality" << "medium";
        QTest::newRow("quality bad") << with(base, "quality", "bad") << "quality" << "poor";
        QTest::newRow("quality unlisted") << with(base, "quality", "superb") << "quality" << "good";
        QTest::newRow("active always") << base << "isActive" << "true";
        QTest::newRow("priority") << with(base, "priority", 3) << "priority" << "3";
    }
    void fromBackendRecord() {
        QFETCH(QJsonObject, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const QuickServer server = QuickServer::fromJson(json);
        const QMetaObject &meta = QuickServer::staticMetaObject;
        // The property is looked up by name on the static meta-object and read from this instance.
        // QVariant::toString prints bools as true or false and numbers as digits, so every
        // expected value can be a string.
        QCOMPARE(meta.property(meta.indexOfProperty(field.toLatin1())).readOnGadget(&server).toString(), expected);
    }

    // Missing fields take defaults, but a field of the wrong JSON type makes fromJson throw
    // AppError for the whole record. The rows cover a number for ip, an array for name, text, a
    // fraction or 1e300 for priority, and an object for ID.
    void wrongTypesFailTheRecord_data() {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject base = record("1", "Germany");
        QTest::newRow("ip number") << with(base, "ip", 1);
        QTest::newRow("name array") << with(base, "name", QJsonArray{});
        QTest::newRow("priority text") << with(base, "priority", "1");
        QTest::newRow("priority fraction") << with(base, "priority", 1.5);
        QTest::newRow("priority beyond an integer") << with(base, "priority", 1e300);
        QTest::newRow("id object") << with(base, "ID", QJsonObject{});
    }
    void wrongTypesFailTheRecord() {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(AppError, QuickServer::fromJson(json));
    }

    // Quality 60, private true and priority 2 are set so that the cached text carries values other
    // than the defaults. The config link in the middle is not compared, only the fixed text before
    // and after it.
    void cacheFormRoundTrips() {
        const QuickServer server = QuickServer::fromJson(with(with(with(record("5", "Japan"), "quality", 60),
                                                                   "is_private", true), "priority", 2));
        const QByteArray cached = server.toJson().toJson(0);
        const QByteArray head = "{\"ID\":\"5\",\"country\":\"Japan\",\"city\":\"City 5\",\"ip\":\"203.0.113.10\",\"name\":\"Server 5\",\"protocol\":\"V2Ray\",\"config\":\"vmess://";
        const QByteArray tail = R"(,"quality":"medium","is_active":true,"is_private":true,"priority":2,"country_code":"JP"})";
        QVERIFY(cached.startsWith(head));
        QVERIFY(cached.endsWith(tail));
        // Reading the cached bytes back must give an equal server that serialises to the same
        // bytes, so the cached form is stable across a round trip.
        const QuickServer back = QuickServer::fromCachedJson(QJsonDocument::fromJson(cached).object());
        QCOMPARE(back, server);
        QCOMPARE(back.toJson().toJson(0), cached);
        QCOMPARE(back.quality(), ConnectionQuality::Medium);
    }

    // A cache record with only two keys still builds. The country code falls back to XX and
    // isActive to true, the word POOR is read without regard to case, and a null priority gives no
    // priority.
    void cacheRecordDefaultsAndTypes() {
        const QuickServer server = QuickServer::fromCachedJson(QJsonObject{{"quality", "POOR"}, {"priority", QJsonValue::Null}});
        QCOMPARE(server.countryCode(), QStringLiteral("XX"));
        QVERIFY(server.isActive());
        QCOMPARE(server.quality(), ConnectionQuality::Poor);
        QVERIFY(!server.priority());
        QCOMPARE(QuickServer::fromCachedJson(QJsonObject{{"quality", "excellent"}}).quality(), ConnectionQuality::Good);
        QVERIFY(!QuickServer::fromCachedJson(QJsonObject{{"is_active", false}}).isActive());
        // In the cache form is_active must be a JSON bool: the explicit false is kept, and the
        // text true throws AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, QuickServer::fromCachedJson(QJsonObject{{"is_active", "true"}}));
    }

    // A config counts as valid when its link decodes to a JSON object that has the add, port and
    // id keys, even with empty values. The protocol name matches in any case and the ip must not
    // be empty. An unknown country still passes because its code falls back to XX.
    void protocolConfigValidity_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("valid");
        const QJsonObject base = record("1", "Germany");
        const auto link = [](const QByteArray &json) { return ServerFixtures::shareLink(json); };
        QTest::newRow("valid") << base << true;
        QTest::newRow("protocol any case") << with(base, "protocol", "v2RAY") << true;
        QTest::newRow("empty values still pass") << with(base, "config", link(R"({"add":"","port":"","id":""})")) << true;
        QTest::newRow("missing id key") << with(base, "config", link(R"({"add":"a","port":1})")) << false;
        QTest::newRow("not json") << with(base, "config", link("hello")) << false;
        QTest::newRow("json array") << with(base, "config", link("[1]")) << false;
        QTest::newRow("not base64") << with(base, "config", "vmess://%%%") << false;
        QTest::newRow("other scheme") << with(base, "config", "vless://abc") << false;
        QTest::newRow("no ip") << with(base, "ip", "") << false;
        QTest::newRow("unknown country still has XX") << with(base, "country", "Atlantis") << true;
        QTest::newRow("unknown protocol") << with(base, "protocol", "wireguard") << false;
        // OpenVPN configs pass as base64 text or as plain text such as a remote line; a short
        // string like abc fails.
        QTest::newRow("openvpn") << with(with(base, "protocol", "OpenVPN"), "config",
                                         QString::fromLatin1(QByteArray("client\ndev tun\nremote x").toBase64())) << true;
        QTest::newRow("openvpn plain text") << with(with(base, "protocol", "openvpn"), "config", "remote x 1194") << true;
        QTest::newRow("openvpn nonsense") << with(with(base, "protocol", "openvpn"), "config", "abc") << false;
    }
    void protocolConfigValidity() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, valid);
        QCOMPARE(QuickServer::fromJson(json).hasValidProtocolConfig(), valid);
    }

    void onlyV2RayIsCompatibleOnWindows() {
        // The fixture V2Ray record counts as compatible where the tests run, an OpenVPN record
        // does not, and V2Ray is not compatible with the platform name linux.
        QVERIFY(QuickServer::fromJson(record("1", "Germany")).isCompatibleWithCurrentPlatform());
        QVERIFY(!QuickServer::fromJson(with(record("1", "Germany"), "protocol", "OpenVPN")).isCompatibleWithCurrentPlatform());
        QVERIFY(!QuickServer::isCompatibleWithPlatform(QStringLiteral("V2Ray"), QStringLiteral("linux")));
    }

    void displayNames() {
        const QuickServer ten = QuickServer::fromJson(record("10", "Germany"));
        const QuickServer nine = QuickServer::fromJson(record("9", "Germany"));
        const QuickServer japan = QuickServer::fromJson(record("3", "Japan"));
        const QList<QuickServer> all{ten, nine, japan};
        QCOMPARE(japan.getDisplayNameForUI(all), QStringLiteral("Japan"));
        // A country with one server shows just its name. Servers that share a country are numbered
        // by id compared as text, so 10 sorts before 9 and takes number 1.
        QCOMPARE(ten.getDisplayNameForUI(all), QStringLiteral("Germany 1"));
        QCOMPARE(nine.getDisplayNameForUI(all), QStringLiteral("Germany 2"));
        const QuickServer p2 = QuickServer::fromJson(with(record("1", "Germany"), "priority", 2));
        const QuickServer p1 = QuickServer::fromJson(with(record("2", "Germany"), "priority", 1));
        // Priority decides the order before id: p1 with priority 1 is number 1 although its id 2
        // sorts after p2's 1.
        QCOMPARE(p1.getDisplayNameForUI({p2, p1}), QStringLiteral("Germany 1"));
        // Numbered within its country only, its code told apart without regard to case.
        const auto inCountry = [](const char *id, const char *code) {
            QuickServer::Fields fields;
            fields.id = QLatin1String(id);
            fields.country = QStringLiteral("Germany");
            fields.countryCode = QLatin1String(code);
            return QuickServer(fields);
        };
        const QList<QuickServer> mixed{ten, nine, inCountry("8", "AT"), inCountry("7", "de")};
        // Numbering within a country groups by code without regard to case, so DE, DE and de hold
        // ids 10, 9 and 7. In text order that is 10, 7, 9, which makes 9 third. The AT server is
        // alone under its code and gets no number.
        QCOMPARE(nine.getDisplayNameInCountry(mixed), QStringLiteral("Germany 3"));
        QCOMPARE(mixed[2].getDisplayNameInCountry(mixed), QStringLiteral("Germany"));
        // The UI name groups by country name instead, so the AT server joins the three Germany
        // servers and its id 8 sorts third after 10 and 7.
        QCOMPARE(mixed[2].getDisplayNameForUI(mixed), QStringLiteral("Germany 3"));

        // With an unknown country the name is used, a placeholder name in any case falls through
        // to the city, and when country, name and city are all empty the result is Unknown.
        QCOMPARE(QuickServer::fromJson(with(record("1", "unknown"), "name", "Edge")).smartDisplayName(), QStringLiteral("Edge"));
        QCOMPARE(QuickServer::fromJson(QJsonObject{{"name", "UNKNOWN SERVER"}, {"city", "Oslo"}}).smartDisplayName(), QStringLiteral("Oslo"));
        QCOMPARE(QuickServer::fromJson(QJsonObject{{"country", ""}, {"name", ""}, {"city", ""}}).smartDisplayName(), QStringLiteral("Unknown"));
    }

    // Equality and the hash ignore the name, since a renamed copy compares and hashes equal, but
    // they do take the private flag into account.
    void textFormAndEquality() {
        const QuickServer a = QuickServer::fromJson(record("4", "France"));
        QCOMPARE(a.toString(), QStringLiteral("QuickServer(id: 4, country: France, server: Server 4, quality: good, ip: 203.0.113.10, private: false)"));
        const QuickServer renamed = QuickServer::fromJson(with(record("4", "France"), "name", "Other"));
        QCOMPARE(a, renamed);
        QCOMPARE(qHash(a), qHash(renamed));
        QVERIFY(a != QuickServer::fromJson(with(record("4", "France"), "is_private", true)));
        QCOMPARE(connectionQualityText(ConnectionQuality::Poor), QStringLiteral("ConnectionQuality.poor"));
    }
};

QTEST_GUILESS_MAIN(QuickServerTest)
#include "tst_quickserver.moc"
