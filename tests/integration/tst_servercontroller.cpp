/*
 * Integration tests for ServerController cover several behaviours: loading the server list from
 * the stored cache or the backend, hiding private servers while signed out, retrying and then
 * reporting a failed load, dropping malformed records and stale answers, and picking a default
 * server by distance. init gives each test a new fixture, FakeEngine and FakeGeocoder. start()
 * then builds the controller with that geocoder and the engine's hooks, so any cache or backend
 * answer a test needs must be set up before start(). Time moves on the fixture's clock through
 * run, await and advance, so retry delays and timeouts are stepped rather than waited out.
 * FakeEngine records the selections the controller reports and supplies the user's location, and
 * FakeGeocoder serves fixed coordinates, optionally after a delay.
 */
#include "app/account/authcontroller.h"
#include "app/startup/wiring/locatorhooks.h"
#include "app/servers/servercontroller.h"
#include "app/servers/nominatimgeocoder.h"
#include "app/core/storedtime.h"
#include "support/clientfixture.h"
#include "support/serverfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace ServerFixtures;

namespace {
// The list path; tests both shape its answers and count its requests.
const QString kServersPath = QStringLiteral("/custom/v1/servers");

// Coordinates by country, optionally slow (on the clock).
class FakeGeocoder : public CountryGeocoder {
public:
    // Keys must be lower case, because coordinates() lowercases the country before the lookup.
    QHash<QString, GeoPoint> points;
    milliseconds delay{0};
    // Counts every call, including those that find no coordinates.
    int calls = 0;

    QCoro::Task<std::optional<GeoPoint>> coordinates(QString country) override {
        ++calls;
        if (delay.count() > 0)
            co_await Clock::current().sleep(delay);
        // "Germany" becomes "germany" and matches the key set in init; an unknown country yields
        // nullopt.
        const auto it = points.constFind(country.toLower());
        if (it == points.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
};

// What NetworkController answers, and how often the connection was told of a selection.
struct FakeEngine {
    // Empty by default, so tests that never set it run without a user location.
    std::optional<GeoPoint> location;
    int selectionsTold = 0;
    // The lambdas capture this. init assigns a new FakeEngine in place, so the captured pointer
    // stays valid across tests. The first hook counts every reported selection, including an empty
    // one; the second returns location.
    ServerController::Hooks hooks() {
        return {[this](const std::optional<VpnServer> &) { ++selectionsTold; }, [this] { return location; }};
    }
};

QByteArray listBody(const QJsonArray &records) { return QJsonDocument(records).toJson(QJsonDocument::Compact); }

// Keeps list order, so comparing ids also checks how the controller sorted the list.
QStringList ids(const QList<QuickServer> &servers) {
    QStringList list;
    for (const QuickServer &server : servers)
        list.append(server.id());
    return list;
}
} // namespace

class ServerControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    FakeEngine engine;
    std::shared_ptr<FakeGeocoder> geocoder;

    // Hooks are set before the fixture receives the controller. Tests read cache effects such as
    // selectionsTold as soon as start returns.
    ServerController *start() {
        auto *servers = new ServerController(nullptr, nullptr, geocoder);
        servers->setHooks(engine.hooks());
        return f->put(servers);
    }

    void answerServers(const QJsonArray &records) { f->backend.answerRaw(kServersPath, listBody(records), 200, -1); }

    // Writes the servers as the cached list and stamps the last fetch ageSeconds before the
    // fixture's clock. For example, 14,340 s (3 h 59 min) stamps a time 14,340 s in the past, and
    // a negative age stamps a future time.
    void writeCache(const QList<QuickServer> &servers, qint64 ageSeconds) {
        OrderedJson list = OrderedJson::array();
        for (const QuickServer &server : servers)
            list.append(server.toJson());
        f->storage->write(QLatin1String(StorageKeys::serversData), QString::fromUtf8(list.toJson(0)));
        f->storage->write(QLatin1String(StorageKeys::serversLastFetch), StoredTime::format(f->clock.now().addSecs(-ageSeconds)));
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        engine = FakeEngine();
        geocoder = std::make_shared<FakeGeocoder>();
        // The Netherlands entry lies nearest the location (52.37, 4.89) that the distance tests
        // use.
        geocoder->points = {{"japan", {36.2, 138.25}}, {"germany", {51.17, 10.45}}, {"netherlands", {52.13, 5.29}}};
    }
    void cleanup() { f.reset(); }

    void cacheIsUsedUnderFourHours_data() {
        // Rows mark the edge: 3 h 59 min (14,340 s) is fresh, exactly 4 h (14,400 s) is not, and a
        // stamp an hour in the future counts as fresh.
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("used");
        QTest::newRow("3 h 59 min") << qint64(3 * 3600 + 59 * 60) << true;
        QTest::newRow("4 h") << qint64(4 * 3600) << false;
        QTest::newRow("in the future") << qint64(-3600) << true;
    }
    void cacheIsUsedUnderFourHours() {
        QFETCH(qint64, age);
        QFETCH(bool, used);
        const QList<QuickServer> cached{QuickServer::fromJson(record("7", "Japan")), QuickServer::fromJson(record("8", "Germany"))};
        writeCache(cached, age);
        ServerController *servers = start();
        // A used cache gives two servers, index 0 selected and one report to the engine; an unused
        // one gives an empty list, index -1 and no report.
        QCOMPARE(servers->allServers().size(), used ? 2 : 0);
        QCOMPARE(servers->selectedServerIndex(), used ? 0 : -1);
        QCOMPARE(servers->selectedServer().has_value(), used);
        QCOMPARE(engine.selectionsTold, used ? 1 : 0);
        // Right after start the selection counts as initial either way; with the cache used, it
        // stops being initial once a second passes on the clock.
        QVERIFY(servers->isInitialSelection());
        if (used) {
            QCOMPARE(*servers->selectedServer(), cached.first().forConnection());
            f->clock.advance(milliseconds(1000));
            QVERIFY(!servers->isInitialSelection());
        }
    }

    void visitorNeverSeesAPrivateServer() {
        QJsonObject hidden = record("2", "Japan");
        // The flag is the text "yes", not a JSON boolean.
        hidden.insert("is_private", "yes");
        answerServers({record("1", "Germany"), hidden, record("3", "Netherlands")});
        ServerController *servers = start();
        // Three seconds on the clock let the first fetch finish.
        f->run(milliseconds(3000));
        QCOMPARE(ids(servers->allServers()), (QStringList{"1", "3"}));
        // The private server is kept out of the stored list as well as the shown one.
        QVERIFY(!f->storage->read<QString>(QLatin1String(StorageKeys::serversData))->contains(QLatin1String("Japan")));

        AuthController *auth = f->put(new AuthController);
        // The server-list hooks let login and logout change what the controller shows.
        auth->setServerListHooks(LocatorHooks::serverList());
        f->await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
        QCOMPARE(ids(servers->allServers()), (QStringList{"1", "2", "3"}));

        f->await(auth->logout());
        QCOMPARE(ids(servers->allServers()), (QStringList{"1", "3"}));
        QVERIFY(f->log.contains(QStringLiteral("Signed out - hiding private servers")));
    }

    void threeFailedAttemptsShowFailedToLoadServers() {
        // A minute-old cache is fresh, so the controller shows that one server before any fetch
        // fails.
        writeCache({QuickServer::fromJson(record("7", "Japan"))}, 60);
        f->backend.failNext(kServersPath, 404, -1);
        ServerController *servers = start();
        QCOMPARE(servers->allServers().size(), 1);
        // Twenty seconds on the clock cover every attempt and the waits between them.
        f->run(milliseconds(20000));
        QVERIFY(servers->hasError());
        // After the failure even the cached server is gone from both lists.
        QVERIFY(servers->allServers().isEmpty());
        QVERIFY(servers->quickServers().isEmpty());
        QVERIFY(!servers->isLoading());
        QCOMPARE(servers->errorMessage(), QStringLiteral("Exception: Failed to fetch public servers"));
        const auto &delays = f->clock.requestedDelays();
        // The clock saw waits of 3 s and 6 s between attempts.
        QVERIFY(std::find(delays.begin(), delays.end(), 3000) != delays.end());
        QVERIFY(std::find(delays.begin(), delays.end(), 6000) != delays.end());
        // Reported once, not once per attempt.
        QCOMPARE(f->views.titles().count(QStringLiteral("Failed to Load Servers")), 1);
        const Notice *notice = f->views.find(QStringLiteral("Failed to Load Servers"));
        QCOMPARE(notice->text, QStringLiteral("Cannot connect to server. Please check your internet connection and try again."));
        QCOMPARE(notice->durationMs, 5000);
        QCOMPARE(notice->background, NoticeColors::failure);
        QVERIFY(notice->action);
        QCOMPARE(notice->action->label, QStringLiteral("Retry"));

        // Clears the injected failure and queues a good answer, so the notice's Retry loads server
        // "5".
        f->backend.reset();
        answerServers({record("5", "Germany")});
        notice->action->run();
        f->run(milliseconds(2000));
        QVERIFY(!servers->hasError());
        QCOMPARE(ids(servers->allServers()), QStringList{"5"});
    }

    void oneMalformedRecordIsSkippedAndListsAreSortedAsText() {
        QJsonArray records;
        for (int i = 1; i <= 20; ++i)
            records.append(record(QString::number(i), "Germany"));
        // Record "99" carries a number where the ip text belongs, and only that record is skipped.
        QJsonObject broken = record("99", "Japan");
        broken.insert("ip", 5);
        records.append(broken);
        answerServers(records);
        ServerController *servers = start();
        f->run(milliseconds(3000));
        QCOMPARE(servers->allServers().size(), 20);
        // The 20 valid servers all appear in the full list, while the quick list holds 15.
        QCOMPARE(servers->quickServers().size(), 15);
        // Ids sort as text, so "10", "11" and "12" come before "2".
        QCOMPARE(ids(servers->allServers()).mid(0, 4), (QStringList{"1", "10", "11", "12"}));
        QVERIFY(f->log.contains(QStringLiteral("Skipping malformed server record")));
    }

    // A thousand servers make an answer large enough to be decoded off the window's thread.
    void aLargeAnswerGivesTheWholeSortedList() {
        QJsonArray records;
        for (int i = 1; i <= 1000; ++i)
            records.append(record(QString::number(i), i % 2 ? "Germany" : "Japan"));
        // Guards the premise: a record format that shrank below 64 KiB would stop the test from
        // covering a large answer.
        QVERIFY(listBody(records).size() >= 64 * 1024);
        answerServers(records);
        ServerController *servers = start();
        f->run(milliseconds(3000));
        QCOMPARE(servers->allServers().size(), 1000);
        QCOMPARE(servers->quickServers().size(), 15);
        // Text order again: "1", "10", "100", "1000".
        QCOMPARE(ids(servers->allServers()).mid(0, 4), (QStringList{"1", "10", "100", "1000"}));
    }

    void anOlderAnswerNeverOverwritesANewerList() {
        // The first fetch at start loads Japan, so the older answer later repeats the list already
        // shown.
        answerServers({record("1", "Japan")});
        ServerController *servers = start();
        f->run(milliseconds(3000));
        f->backend.reset();
        // The first request answers late with the old list, the second at once with the new one.
        f->backend.setSwitch({{"path", kServersPath}, {"body", QString::fromUtf8(listBody({record("1", "Japan")}))},
                              {"delayMs", 500}, {"times", 1}});
        f->backend.setSwitch({{"path", kServersPath}, {"body", QString::fromUtf8(listBody({record("2", "Germany")}))},
                              {"times", 1}});
        spawn(servers->fetchServers(), QStringLiteral("older"));
        // Waits for the first request to reach the backend, so "older" surely takes the first,
        // delayed switch and "newer" the second.
        QTRY_COMPARE_WITH_TIMEOUT(f->backend.requests(kServersPath).size(), 1, kHangLimitMs);
        spawn(servers->fetchServers(), QStringLiteral("newer"));
        QTRY_COMPARE_WITH_TIMEOUT(f->backend.requests(kServersPath).size(), 2, kHangLimitMs);
        // Once both fetches end, the late Japan answer has lost to the Germany one, even though it
        // arrived last.
        f->settle();
        QCOMPARE(ids(servers->allServers()), QStringList{"2"});
        QVERIFY(f->log.contains(QStringLiteral("Dropping an older server list")));
    }

    void nearerCountryWinsAndTiesKeepListOrder_data() {
        // With the Netherlands present, its record (index 3) is nearest. Without it, the two
        // Germany records are equally far away, and the earlier one, index 1, wins.
        QTest::addColumn<bool>("withNetherlands");
        QTest::addColumn<int>("index");
        QTest::newRow("nearer country") << true << 3;
        QTest::newRow("tie keeps list order") << false << 1;
    }
    void nearerCountryWinsAndTiesKeepListOrder() {
        QFETCH(bool, withNetherlands);
        QFETCH(int, index);
        QJsonArray records{record("1", "Japan", "203.0.113.1"), record("2", "Germany", "203.0.113.2"),
                           record("3", "Germany", "203.0.113.3")};
        if (withNetherlands)
            records.append(record("4", "Netherlands", "203.0.113.4"));
        answerServers(records);
        engine.location = GeoPoint{52.37, 4.89};
        ServerController *servers = start();
        f->run(milliseconds(5000));
        // Before the distance search, the quick default had already chosen index 0.
        QCOMPARE(servers->selectedServerIndex(), 0); // the quick default came first
        // Clearing both the server and the index leaves autoSelectDefaultServer nothing to keep.
        servers->setSelectedServer(std::nullopt);
        servers->setSelectedServerIndex(-1);
        f->await(servers->autoSelectDefaultServer());
        QCOMPARE(servers->selectedServerIndex(), index);
        QCOMPARE(servers->selectedServer()->id, servers->quickServers()[index].id());
        QVERIFY(!servers->isInitialSelection());
        // Coordinates are asked once per country for the run.
        QCOMPARE(geocoder->calls, withNetherlands ? 3 : 2);
    }

    void slowGeocoderFallsBackToTheFirstValidServer() {
        answerServers({record("1", "Japan"), record("2", "Netherlands")});
        engine.location = GeoPoint{52.37, 4.89};
        // Six seconds is longer than the search may take, so autoSelectDefaultServer falls back.
        geocoder->delay = milliseconds(6000);
        ServerController *servers = start();
        servers->setSelectedServer(QuickServer::fromJson(record("77", "Germany")).forConnection()); // adopted from an earlier run
        f->run(milliseconds(3000));
        // The adopted server is not in the fetched list, so the index stays -1 and the selection
        // still counts as initial.
        QCOMPARE(servers->selectedServerIndex(), -1);
        QVERIFY(servers->isInitialSelection());
        servers->setSelectedServer(std::nullopt);
        f->await(servers->autoSelectDefaultServer());
        QVERIFY(f->log.contains(QStringLiteral("Distance calculation timeout, using fallback")));
        // The fallback takes the first server, Japan at index 0, although the Netherlands is
        // nearer.
        QCOMPARE(servers->selectedServerIndex(), 0);
        QCOMPARE(servers->selectedServer()->country, QStringLiteral("Japan"));
        QVERIFY(!servers->isInitialSelection());
        // The search ends later (the Netherlands would win) and changes nothing.
        f->run(milliseconds(20000));
        QCOMPARE(servers->selectedServerIndex(), 0);
        QCOMPARE(servers->selectedServer()->country, QStringLiteral("Japan"));
    }

    void aManualChoiceDuringTheSearchIsKept() {
        answerServers({record("1", "Japan"), record("2", "Netherlands")});
        engine.location = GeoPoint{52.37, 4.89};
        ServerController *servers = start();
        f->run(milliseconds(5000));
        servers->setSelectedServer(std::nullopt);
        servers->setSelectedServerIndex(-1);
        // A one-second delay keeps the search running while the manual choice below is made.
        geocoder->delay = milliseconds(1000);
        bool done = false;
        spawn([](ServerController *s, bool &finished) -> QCoro::Task<> {
            co_await s->autoSelectDefaultServer();
            finished = true;
        }(servers, done), QStringLiteral("search"));
        f->run(milliseconds(500));
        // Made 500 ms into the search.
        servers->selectServerManually(servers->quickServers()[0], 0);
        f->run(milliseconds(4000));
        // The search finished, yet the manual Japan choice stands over the nearer Netherlands.
        QVERIFY(done);
        QCOMPARE(servers->selectedServerIndex(), 0);
        QCOMPARE(servers->selectedServer()->country, QStringLiteral("Japan"));
    }

    void manualSelection() {
        answerServers({record("1", "Japan"), record("2", "Germany")});
        ServerController *servers = start();
        f->run(milliseconds(3000));
        servers->selectServerManually(servers->quickServers()[1], 1);
        QCOMPARE(servers->selectedServerIndex(), 1);
        QCOMPARE(servers->selectedServer()->id, QStringLiteral("2"));
        // A server that is not in the quick list, given without an index, leaves the index at
        // -999.
        servers->selectServerManually(QuickServer::fromJson(record("9", "Japan")), std::nullopt);
        QCOMPARE(servers->selectedServerIndex(), -999);
        QCOMPARE(servers->selectedServer()->id, QStringLiteral("9"));
        // An index that does not match the server is refused with a "Selection Error" notice, and
        // the index stays -999.
        servers->selectServerManually(servers->quickServers()[0], 2);
        QCOMPARE(servers->selectedServerIndex(), -999);
        QCOMPARE(f->views.find(QStringLiteral("Selection Error"))->text, QStringLiteral("Invalid server selection. Please try again."));
    }

    void haversineDistance() {
        // Scaled by 100 and rounded, so the check holds to two decimals: a quarter of the circle
        // gives 10007.54, which is π/2 × 6371.
        QCOMPARE(qRound(ServerController::_calculateDistance(0, 0, 0, 90) * 100), 1000754);
        QCOMPARE(ServerController::_calculateDistance(52.37, 4.89, 52.37, 4.89), 0.0);
    }

    void geocoderAsksTheSearchServiceWithItsUserAgent() {
        NominatimGeocoder real;
        // Sent to the fixture's backend, whose "/geocode/search" requests are read below.
        const auto germany = f->await(real.coordinates(QStringLiteral("Germany")));
        QVERIFY(germany);
        QCOMPARE(germany->latitude, 51.1657);
        QCOMPARE(germany->longitude, 10.4515);
        QVERIFY(!f->await(real.coordinates(QStringLiteral("Atlantis & Co"))));
        const QJsonArray asked = f->backend.requests(QStringLiteral("/geocode/search"));
        // The second, failed lookup is still recorded, which makes two requests.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].toObject().value("headers").toObject().value("user-agent").toString(), QStringLiteral("HalvoVPN/1.0"));
    }
};

// QTEST_GUILESS_MAIN gives an event loop without a GUI application object.
QTEST_GUILESS_MAIN(ServerControllerTest)
#include "tst_servercontroller.moc"
