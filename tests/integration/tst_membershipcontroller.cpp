/*
 * Integration tests for MembershipController, which lists membership plans and starts the upgrade
 * checkout. init() builds a ClientFixture with an AuthController. start() optionally registers an
 * AdminService, registers the controller and runs the fixture until the controller logs that it is
 * initialized; the tests read the plans straight after that. Plan tests seed the cached list and
 * its fetch time and shape the backend's plans answer. They then compare the plan ids shown, the
 * error state and what was written back. Upgrade tests sign a member in, shape the bridge-token
 * answer, and check the address handed to FakeUrlOpener, the notices, and that the token never
 * appears in the log.
 */
#include "app/account/authcontroller.h"
#include "app/account/membershipcontroller.h"
#include "app/account/membershipscope.h"
#include "app/core/storedtime.h"
#include "support/clientfixture.h"
#include "support/fakeurlopener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {
// Backend paths whose recorded requests and shaped answers the tests use: the plans list and the
// token that carries the session to the checkout.
const QString kPlansPath = QStringLiteral("/custom/v1/membership-plans");
const QString kBridgePath = QStringLiteral("/custom/v1/generate-bridge-token");
// The built-in plan ids in the order the controller lists them when it falls back; there are five,
// which matches the "5 plans" log line.
const QStringList kBuiltIn = {"1_week", "1_month", "3_months", "6_months", "1_year"};

// Keeps the order of the plans, so the comparisons also check sorting.
QStringList idsOf(const QList<MembershipPlan> &plans) {
    QStringList ids;
    for (const MembershipPlan &plan : plans)
        ids.append(plan.id());
    return ids;
}

// Two plans in the cache form, as an earlier run stored them.
QString cachedList() {
    // Only id, name and price are set, so every other field takes the default that
    // MembershipPlan::toJson writes into the cache form.
    OrderedJson list = OrderedJson::array();
    for (const char *id : {"3_months", "1_year"}) {
        MembershipPlan::Fields fields;
        fields.id = QLatin1String(id);
        fields.name = QStringLiteral("Cached ") + QLatin1String(id);
        fields.price = QStringLiteral("$9.00");
        list.append(MembershipPlan(fields).toJson());
    }
    return QString::fromUtf8(list.toJson(0));
}
} // namespace

class MembershipControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    // Recreated in init() for every test and data row.
    AuthController *auth = nullptr;
    std::unique_ptr<FakeUrlOpener> opener;

    // With withAdmin false no AdminService is registered, which makes the controller use the
    // built-in plans. The QVERIFY sits in an immediately called lambda because QVERIFY returns
    // from its enclosing function, which must return void, while start() returns the controller.
    MembershipController *start(bool withAdmin = true) {
        if (withAdmin)
            f->put(new AdminService(f->storage));
        auto *membership = f->put(new MembershipController);
        [&] { QVERIFY(f->runUntil([&] { return f->log.contains(QStringLiteral("Membership controller initialized")); })); }();
        return membership;
    }

    // Data and time are stored as raw strings, so tests can also store damaged values.
    void storeCache(const QString &data, const QString &written) {
        f->storage->write(QLatin1String(StorageKeys::plansData), data);
        f->storage->write(QLatin1String(StorageKeys::plansLastFetch), written);
    }
    // Subtracts 3600 s per hour: hoursAgo(5) is now minus 18000 s, and a negative count such as -3
    // gives a time 10800 s in the future.
    QString hoursAgo(int hours) const { return StoredTime::format(f->clock.now().addSecs(-3600 * hours)); }

    void signIn() {
        f->await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
        QVERIFY(auth->isLoggedIn());
        // Notices from the sign-in are dropped, so each test sees only the notices its own steps
        // raised.
        f->views.notices.clear();
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        auth = f->put(new AuthController);
        opener = std::make_unique<FakeUrlOpener>();
    }
    // The opener goes before the fixture and the services it holds.
    void cleanup() {
        opener.reset();
        f.reset();
    }

    // A plans screen on its way out while the next one is built removes only its own controller.
    void aScopeRemovesOnlyTheControllerItRegistered() {
        f->put(new AdminService(f->storage));
        // Each MembershipScope registers its own controller; the second scope's controller
        // replaces the first in the locator while the first scope is still alive.
        auto leaving = std::make_unique<MembershipScope>();
        QPointer first = ServiceLocator::instance().tryFind<MembershipController>();
        auto next = std::make_unique<MembershipScope>();
        QPointer second = ServiceLocator::instance().tryFind<MembershipController>();
        QVERIFY(first != second);
        // Destroying the older scope must leave the newer controller registered, not remove
        // whatever is registered at that moment.
        leaving.reset();
        QCOMPARE(ServiceLocator::instance().tryFind<MembershipController>(), second.data());
        next.reset();
        QVERIFY(!ServiceLocator::instance().isRegistered<MembershipController>());
        f->settle();
    }

    // What the screen shows after the start: the cache, the backend's list or the built-in plans.
    void startFallsBackOnTheCacheOrTheBuiltInPlans_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<QString>("writtenText");
        QTest::addColumn<bool>("backendDown");
        QTest::addColumn<QStringList>("shown");
        const QStringList cached = {"3_months", "1_year"};
        const QStringList backend = {"1_week", "1_month", "1_year"};
        // Even a 5 h old cache does not stop the fetch at start: with the backend up, its list is
        // shown.
        QTest::newRow("fresh cache, backend up") << cachedList() << 5 << "" << false << backend;
        QTest::newRow("fresh cache, backend down") << cachedList() << 5 << "" << true << cached;
        QTest::newRow("23 h cache, backend down") << cachedList() << 23 << "" << true << cached;
        // A fetch time 3 h in the future still counts as fresh, so the cache is shown.
        QTest::newRow("cache from the future") << cachedList() << -3 << "" << true << cached;
        // Exactly 24 h is already stale, so the cut-off excludes the 24th hour.
        QTest::newRow("24 h cache, backend down") << cachedList() << 24 << "" << true << kBuiltIn;
        QTest::newRow("30 h cache, backend down") << cachedList() << 30 << "" << true << kBuiltIn;
        QTest::newRow("no cache, backend down") << QString() << 0 << "" << true << kBuiltIn;
        // Truncated JSON, a single object instead of a list, or one element with a text sortOrder
        // each make the whole cache unusable.
        QTest::newRow("cache not JSON") << "[{\"id\":" << 1 << "" << true << kBuiltIn;
        QTest::newRow("cache not a list") << "{\"id\":\"1_week\"}" << 1 << "" << true << kBuiltIn;
        QTest::newRow("cache element of the wrong type") << "[{\"id\":\"1_week\",\"name\":\"W\",\"price\":\"$1\",\"sortOrder\":\"x\"}]"
                                                         << 1 << "" << true << kBuiltIn;
        // A fetch time that cannot be parsed discards the cache even though the list itself is
        // valid.
        QTest::newRow("time unreadable") << cachedList() << 0 << "yesterday" << true << kBuiltIn;
    }
    void startFallsBackOnTheCacheOrTheBuiltInPlans() {
        QFETCH(QString, data);
        QFETCH(int, ageHours);
        QFETCH(QString, writtenText);
        QFETCH(bool, backendDown);
        QFETCH(QStringList, shown);
        // An empty data column stores nothing at all, which gives the "no cache" case.
        if (!data.isEmpty())
            storeCache(data, writtenText.isEmpty() ? hoursAgo(ageHours) : writtenText);
        if (backendDown)
            f->backend.failNext(kPlansPath, 503, -1);
        MembershipController *membership = start();
        QCOMPARE(idsOf(membership->plans()), shown);
        // hasError follows the backend failure alone, even when the cached plans are shown.
        QCOMPARE(membership->hasError(), backendDown);
        QVERIFY(!membership->isLoading());
        if (backendDown)
            QVERIFY(membership->errorMessage().startsWith(QLatin1String("Exception: ")));
        if (shown == kBuiltIn) {
            QVERIFY(f->log.contains(QStringLiteral("✅ [MEMBERSHIP] Fallback plans initialized: 5 plans")));
            QCOMPARE(membership->plans().at(1).features(),
                     (QStringList{"Unlimited VPN access", "All server locations", "No ads", "Priority support",
                                  "2-device support"}));
        }
    }

    void fetchedListIsSortedAndCached() {
        // Traced: plans sort by sort_order ascending, and a and b, tied at 1, keep their answer
        // order. Entries without a name or an id, and the bare string, are dropped. "free" has no
        // price and becomes $0.00 at sort_order 2. The result is a, b, free, 3_months.
        const QByteArray answer =
            R"({"data":[)"
            R"({"id":"3_months","name":"Quarter","price":"20","sort_order":3},)"
            R"({"id":"a","name":"First one","price":"1","sort_order":1},)"
            R"({"id":"b","name":"Second one","price":"2","sort_order":1},)"
            R"({"id":"no_name","price":"2"},)"
            R"({"name":"No id","price":"2"},)"
            R"("not a plan",)"
            R"({"id":"free","name":"Free","sort_order":2}]})";
        f->backend.answerRaw(kPlansPath, answer);
        MembershipController *membership = start();
        QCOMPARE(idsOf(membership->plans()), (QStringList{"a", "b", "free", "3_months"}));
        // A missing price is shown as "$0.00", and a bare "20" is written as "$20.00" in the log
        // line below.
        QCOMPARE(membership->plans().at(2).price(), QStringLiteral("$0.00"));
        QVERIFY(f->log.contains(QStringLiteral("⚠️ [MEMBERSHIP] Invalid plan data type: String")));
        QVERIFY(f->log.contains(
            QStringLiteral("📋 [MEMBERSHIP] Plans: First one ($1.00), Second one ($2.00), Free ($0.00), Quarter ($20.00)")));

        // The cache holds the four plans already sorted, together with the current time as the
        // fetch time.
        const QJsonArray stored =
            QJsonDocument::fromJson(f->storage->read<QString>(QLatin1String(StorageKeys::plansData))->toUtf8()).array();
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored.at(0).toObject().value("id").toString(), QStringLiteral("a"));
        QCOMPARE(StoredTime::parse(*f->storage->read<QString>(QLatin1String(StorageKeys::plansLastFetch))), f->clock.now());
    }

    // The list may sit under "data" or "products", or be a single plan object or a bare array.
    // Answers that yield no valid plan give the built-in plans, because the 30 h old cache is
    // stale.
    void answersWithoutValidPlansGiveTheBuiltInPlansAndKeepTheCache_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("bare status object") << QByteArray(R"({"success":true,"count":0})") << kBuiltIn;
        QTest::newRow("empty data") << QByteArray(R"({"data":[]})") << kBuiltIn;
        QTest::newRow("elements without ids") << QByteArray(R"([{"name":"A","price":"1"}])") << kBuiltIn;
        QTest::newRow("products") << QByteArray(R"({"products":[{"id":"p","name":"P","price":"3"}]})") << QStringList{"p"};
        QTest::newRow("one plan object") << QByteArray(R"({"id":"solo","name":"Solo","price":"3"})") << QStringList{"solo"};
        QTest::newRow("bare list") << QByteArray(R"([{"id":"l","name":"L","price":"3"}])") << QStringList{"l"};
    }
    void answersWithoutValidPlansGiveTheBuiltInPlansAndKeepTheCache() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, shown);
        const QString old = hoursAgo(30);
        storeCache(cachedList(), old);
        f->backend.answerRaw(kPlansPath, answer);
        MembershipController *membership = start();
        QCOMPARE(idsOf(membership->plans()), shown);
        QVERIFY(!membership->hasError());
        // The old fetch time survives only when the built-in plans were shown, since nothing
        // fetched was written back.
        const bool kept = shown == kBuiltIn;
        QCOMPARE(*f->storage->read<QString>(QLatin1String(StorageKeys::plansLastFetch)) == old, kept);
    }

    // Bad plan answers from the backend: no made-up prices over real cached ones, and a huge
    // list bounded on the way in, also in the cache.
    void badPlanAnswers_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("count");
        // With a 5 h old cache, an answer with no valid plan keeps the cached two plans rather
        // than showing made-up built-in prices.
        QTest::newRow("no valid plan, plans cached") << "plans-none-valid" << true << QStringList{"3_months", "1_year"} << 2;
        QTest::newRow("no valid plan, nothing cached") << "plans-none-valid" << false << kBuiltIn << 5;
        // 50,000 plans are cut to kMaxPlans; the log line below puts that bound at 100, since
        // 50,000 − 100 = 49,900 are dropped.
        QTest::newRow("50,000 plans") << "plans-many" << true << QStringList() << int(MembershipController::kMaxPlans);
    }
    void badPlanAnswers() {
        QFETCH(QString, shape);
        QFETCH(bool, cached);
        QFETCH(QStringList, shown);
        QFETCH(int, count);
        const QString written = hoursAgo(5);
        if (cached)
            storeCache(cachedList(), written);
        f->backend.answerBadly(kPlansPath, shape);
        MembershipController *membership = start();
        QCOMPARE(membership->plans().size(), count);
        if (!shown.isEmpty())
            QCOMPARE(idsOf(membership->plans()), shown);
        // Only the oversized list counts as read; the "none valid" answer writes nothing.
        const bool fetched = shape == QLatin1String("plans-many");
        // Only a list that was read is cached.
        const QString lastFetch = f->storage->read<QString>(QLatin1String(StorageKeys::plansLastFetch)).value_or(QString());
        // When nothing was seeded, value_or turns the missing key into an empty string. The stored
        // time then differs from the seeded one exactly when a list was fetched and cached.
        QCOMPARE(lastFetch != (cached ? written : QString()), fetched);
        if (fetched) {
            QCOMPARE(QJsonDocument::fromJson(f->storage->read<QString>(QLatin1String(StorageKeys::plansData))->toUtf8()).array().size(), count);
            QVERIFY(f->log.contains(QStringLiteral("⚠️ [MEMBERSHIP] 49900 plans beyond the first 100 dropped")));
        }
    }

    // The service session's login fails with 403, so no plans request is sent; the built-in plans
    // show with the authentication error.
    void failedServiceLoginSendsNoPlansRequest() {
        f->backend.failNext(QStringLiteral("/custom/v1/login"), 403, -1);
        MembershipController *membership = start();
        QCOMPARE(idsOf(membership->plans()), kBuiltIn);
        QCOMPARE(membership->errorMessage(),
                 QStringLiteral("Exception: Failed to authenticate admin for fetching membership plans"));
        QVERIFY(f->backend.requests(kPlansPath).isEmpty());
    }

    // Without an AdminService no request is attempted and no error is set.
    void withoutServiceSessionTheBuiltInPlansShow() {
        MembershipController *membership = start(false);
        QCOMPARE(idsOf(membership->plans()), kBuiltIn);
        QVERIFY(!membership->hasError());
        QVERIFY(f->log.contains(QStringLiteral("⚠️ [MEMBERSHIP] Admin service not available, using fallback plans")));
    }

    void screenRefreshSaysSoThenReloadsPlansAndAccount() {
        signIn();
        MembershipController *membership = start();
        // Clears what the backend has recorded, so the request counts below cover only the
        // refresh.
        f->backend.reset();
        f->await(membership->refreshFromScreen());
        QCOMPARE(f->views.notices.size(), 1);
        const Notice &notice = f->views.notices.first();
        QCOMPARE(notice.title, QString());
        QCOMPARE(notice.text, QStringLiteral("Refreshing membership plans..."));
        // The refresh notice has no title, lasts 1000 ms and has a background alpha of 0.9.
        QCOMPARE(notice.durationMs, 1000);
        QCOMPARE(notice.background.alphaF(), 0.9f);
        // The refresh makes one plans request and one profile request, and the account refresh has
        // finished when the await returns.
        QCOMPARE(f->backend.requests(kPlansPath).size(), 1);
        QCOMPARE(f->backend.requests(QStringLiteral("/custom/v1/user/profile")).size(), 1);
        QVERIFY(!auth->isRefreshing());
    }

    void activeMemberIsOfferedOnlyHigherTiers() {
        signIn(); // the member holds "1_month"
        MembershipController *membership = start();
        QStringList shown;
        for (const QVariant &plan : membership->plansToShow())
            shown.append(plan.value<MembershipPlan>().id());
        // From the backend's list of 1_week, 1_month and 1_year, the lower and the current tier
        // are hidden, leaving only 1_year.
        QCOMPARE(shown, QStringList{QStringLiteral("1_year")});
        QVERIFY(membership->isCurrentPlan(QStringLiteral("1_month")));
        QVERIFY(!membership->isCurrentPlan(QStringLiteral("1_year")));
    }

    // The checkout address reaches the opener; its bridge token never reaches the log.
    void upgradeOpensTheCheckoutWithTheBridgeToken() {
        signIn();
        MembershipController *membership = start();
        // Counts the rise and the fall of isUpgrading; 2 means one upgrade ran and then ended.
        QSignalSpy upgrading(membership, &MembershipController::isUpgradingChanged);
        f->await(membership->upgradeToSpecificPlan(QStringLiteral("1_year")));

        QCOMPARE(opener->opened.size(), 1);
        const QUrl checkout = opener->opened.first();
        QCOMPARE(checkout.scheme(), QStringLiteral("https"));
        QCOMPARE(checkout.host(), QStringLiteral("www.halvovpn.example"));
        // The checkout must be https with a host and must carry a bridge token starting with
        // "brt_" plus the chosen plan.
        const QString token = QUrlQuery(checkout).queryItemValue(QStringLiteral("bridge_token"));
        QVERIFY(token.startsWith(QLatin1String("brt_")));
        QCOMPARE(QUrlQuery(checkout).queryItemValue(QStringLiteral("plan")), QStringLiteral("1_year"));
        // The token request's body holds only the selected plan.
        const QJsonArray sent = f->backend.requests(kBridgePath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(sent.at(0).toObject().value("body").toString().toUtf8()).object(),
                 (QJsonObject{{"selected_plan", "1_year"}}));

        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Redirecting to Website")});
        QCOMPARE(f->views.notices.first().durationMs, 2000);
        QCOMPARE(upgrading.count(), 2);
        QVERIFY(!membership->isUpgrading());
        QVERIFY(!membership->isRedirecting());
        QCOMPARE(membership->upgradeStatus(), QString());
        // The logged address has its token masked as ***, and the full token appears nowhere in
        // the joined log.
        QVERIFY(f->log.contains(QStringLiteral("🔗 [MEMBERSHIP] Redirect URL: https://www.halvovpn.example/bridge-login?bridge_token=***&plan=1_year")));
        QVERIFY(!f->log.joined().contains(token));
    }

    // Rows: a signed-out user is refused before any request; http, javascript, relative or
    // hostless addresses are rejected; the system may refuse to open the address; or the backend
    // may refuse. A refusal with HTTP 400 shows its message, or a fixed text, for 4000 ms; the
    // others last 3000 ms.
    void upgradeRefusals_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("durationMs");
        const QString unexpected = QStringLiteral("An unexpected error occurred. Please try again.");
        // An empty answer means the row does not shape the bridge-token answer.
        const QByteArray none;
        QTest::newRow("signed out") << false << none << 200 << true << "Authentication Required"
                                    << "Please login first to upgrade your membership" << 3000;
        QTest::newRow("plain http checkout")
            << true << QByteArray("{\"success\":true,\"redirect_url\":\"http://www.halvovpn.example/c?bridge_token=brt_secret1\"}")
            << 200 << true << "Upgrade Failed" << unexpected << 3000;
        QTest::newRow("script address")
            << true << QByteArray(R"({"success":true,"redirect_url":"javascript:void(0)?bridge_token=brt_secret2"})") << 200 << true
            << "Upgrade Failed" << unexpected << 3000;
        QTest::newRow("relative address")
            << true << QByteArray(R"({"success":true,"redirect_url":"/checkout?bridge_token=brt_secret3"})") << 200 << true
            << "Upgrade Failed" << unexpected << 3000;
        QTest::newRow("https without host")
            << true << QByteArray("{\"success\":true,\"redirect_url\":\"https:///c?bridge_token=brt_secret4\"}") << 200 << true
            << "Upgrade Failed" << unexpected << 3000;
        QTest::newRow("system cannot open it")
            << true << QByteArray("{\"success\":true,\"redirect_url\":\"https://shop.example/c?bridge_token=brt_secret5\"}")
            << 200 << false << "Upgrade Failed" << unexpected << 3000;
        QTest::newRow("success false without message") << true << QByteArray(R"({"success":false})") << 200 << true
                                                       << "Upgrade Failed" << unexpected << 3000;
        QTest::newRow("refused with a message") << true << QByteArray(R"({"success":false,"message":"Plan not on sale"})")
                                                << 400 << true << "Upgrade Failed" << "Plan not on sale" << 4000;
        QTest::newRow("refused without a message") << true << QByteArray(R"({"code":"nope"})") << 400 << true
                                                   << "Upgrade Failed" << "Failed to process upgrade request" << 4000;
    }
    void upgradeRefusals() {
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, openerAnswer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, durationMs);
        if (signedIn)
            signIn();
        // A false openerAnswer makes the opener refuse; each address it was handed is recorded in
        // asked.
        opener->openable = openerAnswer;
        MembershipController *membership = start();
        if (!answer.isEmpty())
            f->backend.answerRaw(kBridgePath, answer, status);
        f->await(membership->upgradeToSpecificPlan(QStringLiteral("1_month")));

        QCOMPARE(f->views.titles(), QStringList{title});
        QCOMPARE(f->views.notices.first().text, text);
        QCOMPARE(f->views.notices.first().durationMs, durationMs);
        QCOMPARE(opener->opened.size(), 0);
        // Only the row whose opener refuses gets an address as far as the opener; the rejected
        // addresses never reach it.
        QCOMPARE(opener->asked.size(), openerAnswer ? 0 : 1);
        // A signed-out user sends no bridge-token request at all.
        QCOMPARE(f->backend.requests(kBridgePath).size(), signedIn ? 1 : 0);
        QVERIFY(!membership->isUpgrading());
        QVERIFY(!membership->isRedirecting());
        // No test token appears in the log, not even from a rejected address.
        QVERIFY(!f->log.joined().contains(QLatin1String("brt_secret")));
    }
};

// QTEST_MAIN supplies main(); the moc include that follows is needed for the Q_OBJECT class
// declared in this .cpp file.
QTEST_MAIN(MembershipControllerTest)
#include "tst_membershipcontroller.moc"
