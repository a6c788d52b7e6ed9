/*
 * Unit tests for NetworkController that drive its lookups through FakeTransport, which answers
 * from per-test tables and records every request and timeout. A ManualClock is installed as the
 * current clock, so delays, pauses and scheduled work advance only when a test moves time. init
 * builds a fresh clock, recording views and controller for each test. cleanup destroys the
 * controller before clearing the global clock and views. Parsing, validation, location normalising
 * and timeout helpers are checked with data tables; the other tests fetch, settle the clock, then
 * compare the recorded requests and the published network record.
 */
#include "app/networkinfo/networkcontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "app/core/logger.h"
#include "app/networkinfo/lookuphosts.h"
#include "support/fakevpnenvironment.h"
#include "support/testing.h"

#include <QJsonDocument>
#include <QMap>

using namespace std::chrono_literals;
using LookupHosts::Host;

namespace {
// Address returned by every fake address answer; location URLs and expected records are built from
// it too.
const QString kIp = QStringLiteral("198.51.100.7");

// Answers by URL; a URL without an answer fails as a refused connection.
class FakeTransport : public NetworkLookupTransport {
public:
    // One table entry: with an empty failure the get returns body, otherwise answerFor throws an
    // AppError with that text and body is ignored.
    struct Answer {
        QByteArray body;
        QString failure; // non-empty: the request raises this
    };
    QMap<QString, Answer> answers;
    std::optional<QJsonValue> mainIp;    // none: the main service fails
    // Tests can put status text such as 429 into these messages to steer the controller's
    // rate-limit handling.
    QString mainIpFailure = QStringLiteral("Connection failure for GET /ipify");
    std::optional<QJsonValue> mainGeo;
    QString mainGeoFailure = QStringLiteral("Connection failure for GET /geoip");
    int mainGeoStatus = 0; // non-zero: the failure is an answer with this status
    // Each call appends one entry in call order: "main ip", "main geo <ip>", or the full URL of a
    // get, so tests can compare the exact fallback sequence.
    QStringList requested;
    // Timeout in milliseconds of each get call only; the main service calls add nothing, so this
    // list lines up with the URL entries of requested.
    QList<qint64> timeouts;

    QCoro::Task<QJsonValue> mainCurrentIp() override {
        requested << QStringLiteral("main ip");
        if (!mainIp)
            throw AppError(mainIpFailure);
        const QJsonValue answer = *mainIp; // a co_returned member can be moved from
        co_return answer;
    }
    QCoro::Task<QJsonValue> mainGeoInfo(QString ip) override {
        requested << QStringLiteral("main geo ") + ip;
        // With a status set and no answer, the failure is an HttpError carrying that status;
        // otherwise it is a plain AppError with only the text.
        if (!mainGeo && mainGeoStatus)
            throw HttpError(mainGeoStatus, {}, mainGeoFailure);
        if (!mainGeo)
            throw AppError(mainGeoFailure);
        const QJsonValue answer = *mainGeo;
        co_return answer;
    }
    QCoro::Task<QByteArray> get(QString url, std::chrono::milliseconds timeout) override {
        requested << url;
        timeouts << timeout.count();
        co_return answerFor(url);
    }
    // Matches the exact URL string; an unregistered URL throws a connection-failure AppError
    // naming it, so any source a test did not set up fails and the chain moves on.
    QByteArray answerFor(const QString &url) const {
        Answer missing;
        missing.failure = QStringLiteral("Connection failure for GET ") + url;
        const Answer answer = answers.value(url, missing);
        if (!answer.failure.isEmpty())
            throw AppError(answer.failure);
        return answer.body;
    }
};

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
// Host base from LookupHosts plus a path, so keys in answers equal the strings the controller
// requests and records.
QString url(Host host, const QString &path = {}) { return LookupHosts::url(host) + path; }
} // namespace

class TestNetworkController : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<RecordingViews> _views;
    // Non-owning alias of the transport that _network owns; valid only while _network lives.
    FakeTransport *_transport = nullptr;
    std::unique_ptr<NetworkController> _network;

    NetworkController &network() { return *_network; }
    FakeTransport &transport() { return *_transport; }
    // Runs the task to completion through awaitTask with the manual clock, so sleeps inside the
    // lookup finish without real waiting.
    void run(QCoro::Task<> task) { awaitTask(std::move(task), _clock.get()); }
    // Moves time 100 ms so work that continues after the awaited task, such as the location phase,
    // gets to run.
    void settle() { _clock->advance(100ms); }

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        _clock = std::make_unique<ManualClock>();
        Clock::setCurrent(_clock.get());
        _views = std::make_unique<RecordingViews>();
        AppViews::setCurrent(_views.get());
        _transport = new FakeTransport;
        // The controller takes ownership of the transport.
        _network = std::make_unique<NetworkController>(std::unique_ptr<NetworkLookupTransport>(_transport));
    }

    void cleanup() {
        // The controller goes first, while the clock and views it may still touch are installed.
        _network.reset();
        AppViews::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
    }

    // Plain text is trimmed, JSON takes "ip" ahead of "origin", a whitespace-only body gives an
    // empty address, and a body that is neither text nor an object gives no value.
    void addressAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address");
        QTest::newRow("text with blanks") << QByteArray("  198.51.100.7 \r\n") << "198.51.100.7";
        QTest::newRow("json ip") << json({{"ip", "198.51.100.7"}}) << "198.51.100.7";
        QTest::newRow("json origin") << json({{"origin", "198.51.100.7"}}) << "198.51.100.7";
        QTest::newRow("json ip wins") << json({{"ip", "1.2.3.4"}, {"origin", "5.6.7.8"}}) << "1.2.3.4";
        QTest::newRow("white space") << QByteArray(" \n") << "";
        QTest::newRow("json array") << QByteArray("[1]") << "<none>";
    }

    void addressAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, address);
        QCOMPARE(NetworkController::addressFromBody(body).value_or(QStringLiteral("<none>")), address);
    }

    // Only four dotted groups of 0 to 255 pass, after trimming; three groups, IPv6 and empty text
    // fail.
    void theAddressTest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dotted") << "198.51.100.7" << true;
        QTest::newRow("trimmed") << " 10.0.0.1\n" << true;
        QTest::newRow("group above 255") << "198.51.100.256" << false;
        QTest::newRow("three groups") << "198.51.100" << false;
        QTest::newRow("ipv6") << "2001:db8::1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void theAddressTest() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(NetworkController::isValidIP(text), valid);
    }

    // Each provider's field names end up in one shape: codes are upper-cased and must have two
    // letters (else XX), missing names become Unknown, a latitude given as text is dropped, and a
    // null value falls through to the next provider's key.
    void locationFields_data() {
        QTest::addColumn<QJsonObject>("raw");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QVariant>("latitude");
        QTest::newRow("plain") << QJsonObject{{"country_name", "Germany"}, {"country_code", "de"}, {"city", "Berlin"}, {"latitude", 52.5}}
                               << "Germany" << "DE" << "Berlin" << QVariant(52.5);
        QTest::newRow("ip-api") << QJsonObject{{"country", "France"}, {"countryCode", "FR"}, {"city", "Paris"}, {"lat", 48.9}}
                                << "France" << "FR" << "Paris" << QVariant(48.9);
        QTest::newRow("geoplugin, coordinates as text")
            << QJsonObject{{"geoplugin_countryName", "Japan"}, {"geoplugin_countryCode", "JP"}, {"geoplugin_city", "Tokyo"},
                           {"geoplugin_latitude", "35.6"}}
            << "Japan" << "JP" << "Tokyo" << QVariant();
        QTest::newRow("three letters") << QJsonObject{{"country_code", "DEU"}} << "Unknown" << "XX" << "Unknown" << QVariant();
        QTest::newRow("nothing") << QJsonObject{{"status", "fail"}} << "Unknown" << "XX" << "Unknown" << QVariant();
        QTest::newRow("null falls through") << QJsonObject{{"country_name", QJsonValue()}, {"country", "Chile"}}
                                            << "Chile" << "XX" << "Unknown" << QVariant();
    }

    void locationFields() {
        QFETCH(QJsonObject, raw);
        QFETCH(QString, country);
        QFETCH(QString, code);
        QFETCH(QString, city);
        QFETCH(QVariant, latitude);
        const NetworkInfo info = NetworkInfo::fromJson(kIp, NetworkController::normalizeGeoData(raw));
        QCOMPARE(info.countryName(), country);
        QCOMPARE(info.countryCode(), code);
        QCOMPARE(info.city(), city);
        // Latitude is optional; an absent one compares as an invalid QVariant.
        QCOMPARE(info.latitude() ? QVariant(*info.latitude()) : QVariant(), latitude);
    }

    // Unlike null, a value of the wrong JSON kind is an error rather than a fallback: a number for
    // city fails in normalizeGeoData, a boolean for country_name fails in fromJson.
    void aLocationValueOfTheWrongKindIsRefused() {
        QVERIFY_THROWS_EXCEPTION(AppError, NetworkController::normalizeGeoData(QJsonObject{{"city", 5}}));
        QVERIFY_THROWS_EXCEPTION(AppError, NetworkInfo::fromJson(kIp, QJsonObject{{"country_name", true}}));
    }

    // Timeout by attempt index: 8000, 6000, then 4000 ms from index 2 on.
    void progressiveTimeouts() {
        QCOMPARE(NetworkController::progressiveTimeout(0), 8000ms);
        QCOMPARE(NetworkController::progressiveTimeout(1), 6000ms);
        QCOMPARE(NetworkController::progressiveTimeout(2), 4000ms);
        QCOMPARE(NetworkController::progressiveTimeout(3), 4000ms);
    }

    // fetchNetworkInfo returns once the address is known, with loading already off, after
    // publishing a record whose city is "Loading..."; the location comes after settle as a second
    // change. A second fetch moves the first record into previousNetwork.
    void phaseOneShowsTheAddressThenPhaseTwoTheLocation() {
        transport().mainIp = QJsonObject{{"ip", kIp}};
        transport().mainGeo = QJsonObject{{"country_name", "Germany"}, {"country_code", "DE"}, {"city", "Berlin"}};
        QList<QString> cities;
        QObject::connect(&network(), &NetworkController::currentNetworkChanged, &network(),
                         [&] { cities << network().currentNetwork()->city(); });
        run(network().fetchNetworkInfo());
        QVERIFY(!network().isLoading());
        settle();
        QCOMPARE(cities, (QList<QString>{"Loading...", "Berlin"}));
        QCOMPARE(network().currentNetwork()->ip(), kIp);
        QVERIFY(!network().previousNetwork());

        run(network().fetchNetworkInfo());
        settle();
        QCOMPARE(network().previousNetwork()->city(), QStringLiteral("Berlin"));
    }

    // With no main ip answer, the address chain goes main, ipify primary, ipify secondary, then
    // IpInfo, which answers. The location chain then goes main geo, IpApi (its status fail reply
    // is skipped), IpInfo (a non-JSON body is skipped) and GeoPlugin.
    void theNormalChainsFallBackInOrder() {
        transport().answers[url(Host::IpInfo, "/ip")] = {QByteArray("198.51.100.7\n"), {}};
        transport().answers[url(Host::IpApi, "/json/" + kIp)] = {json({{"status", "fail"}, {"message", "private range"}}), {}};
        transport().answers[url(Host::IpInfo, "/" + kIp + "/json")] = {QByteArray("<html>"), {}};
        transport().answers[url(Host::GeoPlugin, "/json.gp?ip=" + kIp)] = {json({{"geoplugin_countryName", "Spain"}}), {}};
        run(network().fetchNetworkInfo());
        settle();
        QCOMPARE(transport().requested,
                 (QStringList{"main ip", url(Host::IpifyPrimary, "?format=json"), url(Host::IpifySecondary, "?format=json"),
                              url(Host::IpInfo, "/ip"), "main geo " + kIp, url(Host::IpApi, "/json/" + kIp),
                              url(Host::IpInfo, "/" + kIp + "/json"), url(Host::GeoPlugin, "/json.gp?ip=" + kIp)}));
        // The first three gets, for attempts 0, 1 and 2, carry the progressive timeouts.
        QCOMPARE(transport().timeouts.mid(0, 3), (QList<qint64>{8000, 6000, 4000}));
        QCOMPARE(network().currentNetwork()->countryName(), QStringLiteral("Spain"));
    }

    // A main geo reply is used even when it reports failure: it becomes Unknown and XX, and no
    // fallback source is asked, so only two requests happen.
    void theMainLocationAnswerIsTakenAsItIs() {
        transport().mainIp = QJsonObject{{"ip", kIp}};
        transport().mainGeo = QJsonObject{{"status", "fail"}};
        run(network().fetchNetworkInfo());
        settle();
        QCOMPARE(network().currentNetwork()->countryName(), QStringLiteral("Unknown"));
        QCOMPARE(network().currentNetwork()->countryCode(), QStringLiteral("XX"));
        QCOMPARE(transport().requested.size(), 2);
    }

    // When every location source fails, the record keeps the address, with Unknown names and XX as
    // the code.
    void noLocationAnywhereKeepsTheAddressWithUnknowns() {
        transport().mainIp = QJsonObject{{"ip", kIp}};
        run(network().fetchNetworkInfo());
        settle();
        QCOMPARE(*network().currentNetwork(), NetworkInfo(kIp, "Unknown", "XX", "Unknown"));
    }

    // With no address anywhere, the Network Error notice shows and no record is made. Once a
    // record exists, a forced refresh that finds nothing keeps it and shows no notice.
    void noAddressAnywhereShowsTheNoticeOnlyWithoutARecord() {
        run(network().fetchNetworkInfo());
        QVERIFY(!network().currentNetwork());
        QCOMPARE(_views->textOf(QStringLiteral("Network Error")),
                 QStringLiteral("Failed to fetch network information. Please check your connection."));
        transport().mainIp = QJsonObject{{"ip", kIp}};
        run(network().fetchNetworkInfo());
        settle();
        transport().mainIp.reset();
        // Cleared so the check below sees only notices from the forced refresh.
        _views->notices.clear();
        run(network().forceRefreshForVPNEstablishment());
        QVERIFY(_views->notices.isEmpty());
        QCOMPARE(network().currentNetwork()->ip(), kIp);
    }

    // A 429 from an address service makes the controller ask the clock for a 5000 ms delay before
    // the chain continues to ipify secondary.
    void anAddressServiceAt429PausesFiveSeconds() {
        transport().answers[url(Host::IpifyPrimary, "?format=json")] = {{}, QStringLiteral("Bad answer (status 429) for GET /")};
        transport().answers[url(Host::IpifySecondary, "?format=json")] = {json({{"ip", kIp}}), {}};
        // Drops delays recorded earlier, so the count covers only this fetch.
        _clock->clearRequestedDelays();
        run(network().fetchNetworkInfo());
        QVERIFY(std::count(_clock->requestedDelays().begin(), _clock->requestedDelays().end(), 5000) >= 1);
        QCOMPARE(network().currentNetwork()->ip(), kIp);
        QVERIFY(!network().isRateLimited()); // the address chain never sets the pause
    }

    // A 429 from main geo sets the rate limit. Then refreshNetworkInfo does nothing, with no
    // request and no loading change. A forced refresh still runs but does not reach main geo. The
    // pause holds for five minutes.
    void aLocation429PausesNormalLookupsForFiveMinutes() {
        transport().mainIp = QJsonObject{{"ip", kIp}};
        transport().mainGeoFailure = QStringLiteral("Bad answer (status 429) for GET /geoip");
        run(network().fetchNetworkInfo());
        settle();
        QVERIFY(network().isRateLimited());
        transport().requested.clear();
        QSignalSpy loading(&network(), &NetworkController::isLoadingChanged);
        network().refreshNetworkInfo();
        settle();
        QVERIFY(transport().requested.isEmpty());
        QCOMPARE(loading.count(), 0);

        // HttpBin comes first in the forced address chain; answering it gives the forced refresh
        // its address.
        transport().answers[url(Host::HttpBin, "/ip")] = {json({{"origin", kIp}}), {}};
        run(network().forceRefreshForVPNEstablishment());
        settle();
        QCOMPARE(transport().requested.first(), url(Host::HttpBin, "/ip"));
        QVERIFY(!transport().requested.contains("main geo " + kIp));

        // A further 299 s is still inside the pause; one more second ends it.
        _clock->advance(std::chrono::milliseconds(299000));
        QVERIFY(network().isRateLimited());
        _clock->advance(1000ms);
        QVERIFY(!network().isRateLimited());
    }

    // The failure text holds "429" inside the port 42917 while the HttpError status is 503; the
    // test expects no rate limit, so those digits must not trigger one.
    void anAnswerIsRateLimitedByItsStatusNotByItsAddress() {
        transport().mainIp = QJsonObject{{"ip", kIp}};
        transport().mainGeoStatus = 503;
        transport().mainGeoFailure = QStringLiteral("Bad answer (status 503) for GET http://127.0.0.1:42917/geoip");
        run(network().fetchNetworkInfo());
        settle();
        QVERIFY(!network().isRateLimited());
    }

    // A forced refresh skips the main service and uses its own lists: HttpBin, ipify primary,
    // IpApiCo and IpApi for the address, then IpApi and IpApiCo for the location. Every get has a
    // flat 5000 ms timeout.
    void theForcedChainsUseTheirOwnLists() {
        transport().answers[url(Host::IpApi, "/json/")] = {json({{"ip", kIp}}), {}};
        transport().answers[url(Host::IpApiCo, "/" + kIp + "/json")] = {json({{"country_name", "Italy"}}), {}};
        run(network().forceRefreshForVPNEstablishment());
        settle();
        QCOMPARE(transport().requested,
                 (QStringList{url(Host::HttpBin, "/ip"), url(Host::IpifyPrimary, "?format=json"), url(Host::IpApiCo, "/ip/"),
                              url(Host::IpApi, "/json/"), url(Host::IpApi, "/json/" + kIp), url(Host::IpApiCo, "/" + kIp + "/json")}));
        QVERIFY(std::all_of(transport().timeouts.begin(), transport().timeouts.end(), [](qint64 t) { return t == 5000; }));
        QCOMPARE(network().currentNetwork()->countryName(), QStringLiteral("Italy"));
    }

    // The first fetch's location call sleeps 10 s, so it finishes after the second fetch has
    // published; the record must still show "New" once that late answer lands at 11 s.
    void anOlderLookupNeverReplacesANewerRecord() {
        // The first lookup's location arrives after the second lookup's address.
        class SlowGeo : public FakeTransport {
        public:
            int geoCalls = 0;
            QCoro::Task<QJsonValue> mainGeoInfo(QString ip) override {
                // Only the first call waits; later calls answer at once.
                if (++geoCalls == 1)
                    co_await Clock::current().sleep(10s);
                co_return geoAnswer(ip);
            }
            QJsonObject geoAnswer(const QString &ip) const {
                return QJsonObject{{"city", geoCalls == 1 ? "Old" : "New"}, {"ip", ip}};
            }
        };
        auto *slow = new SlowGeo;
        slow->mainIp = QJsonObject{{"ip", kIp}};
        // A separate controller owns this transport; the fixture's _network plays no part here.
        NetworkController controller{std::unique_ptr<NetworkLookupTransport>(slow)};
        run(controller.fetchNetworkInfo());
        run(controller.fetchNetworkInfo());
        settle();
        QCOMPARE(controller.currentNetwork()->city(), QStringLiteral("New"));
        _clock->advance(11s);
        QCOMPARE(controller.currentNetwork()->city(), QStringLiteral("New"));
    }

    // onInit makes one lookup within 1.1 s. The two VPN status changes lead to exactly one more
    // main ip lookup, not before 2.9 s and by 3.1 s after them.
    void theListenersFollowTheVpn() {
        FakeCommandRunner runner;
        Platform::setCommands(&runner);
        auto *env = new FakeVpnEnvironment;
        // Registered in the service locator before onInit; unregistered and deleted at the end so
        // later tests start without it.
        auto *vpn = ServiceLocator::instance().put<VpnController>(new VpnController(std::unique_ptr<VpnEnvironment>(env)));
        transport().mainIp = QJsonObject{{"ip", kIp}};
        network().onInit();
        _clock->advance(1100ms);
        QCOMPARE(transport().requested.count("main ip"), 1);
        vpn->setStatus(VpnStatus::Connected);
        vpn->setStatus(VpnStatus::Disconnected);
        _clock->advance(2900ms);
        QCOMPARE(transport().requested.count("main ip"), 1);
        _clock->advance(200ms);
        QCOMPARE(transport().requested.count("main ip"), 2);
        // Unregisters first so the locator holds no pointer to the deleted controller.
        ServiceLocator::instance().reset();
        delete vpn;
        Platform::setCommands(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestNetworkController)
#include "tst_networkcontroller.moc"
