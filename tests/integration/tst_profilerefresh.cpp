/*
 * Integration tests drive ProfileRefresh and AuthController against the fixture's HTTP backend.
 * They check what a profile refresh does to the refresh counter, the busy flags, the signed-in
 * user, its stored copy and the notices shown. init builds a new ClientFixture and AuthController
 * for each test, and cleanup drops the fixture, so injected answers, notices and log lines never
 * reach the next test. Most tests call signIn first, then shape the backend's answer for
 * kProfilePath with failNext, answerBadly or answerRaw, and only then await the refresh.
 */
#include "app/account/authcontroller.h"
#include "app/account/profilerefresh.h"
#include "app/views/icons.h"
#include "support/clientfixture.h"

namespace {
// The path the refresh asks the backend for; tests use it both to shape the answer and to count
// the requests made.
const QString kProfilePath = QStringLiteral("/custom/v1/user/profile");
} // namespace

// The profile screen's refresh against the stand-in backend.
class ProfileRefreshTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    // Created in init and handed to the fixture with put, so every test gets a new controller;
    // signedOutRefreshAsksToSignIn uses it without ever logging in.
    AuthController *auth = nullptr;

    // Logs in as "member" with the backend's password for that account. It then clears the notices
    // and the backend's recorded state, so titles() and requests() afterwards show only what the
    // refresh caused.
    void signIn() {
        f->await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
        QVERIFY(auth->isLoggedIn());
        f->views.notices.clear();
        f->backend.reset();
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        // Every test depends on the backend, so one that did not start fails here before any
        // controller exists.
        QVERIFY(f->backend.isRunning());
        auth = f->put(new AuthController);
    }
    void cleanup() { f.reset(); }

    void refreshRaisesTheCounterAndSaysSo() {
        signIn();
        ProfileRefresh refresh(auth);
        // Setting the controller's flag by hand lets the test prove the refresh also clears
        // AuthController's flag, not only its own.
        auth->setIsRefreshing(true);
        f->await(refresh.refreshProfileData());
        // Starts at 0; one successful refresh makes it 1, while the failing tests below expect it
        // to stay at 0.
        QCOMPARE(refresh.refreshCounter(), 1);
        QVERIFY(!refresh.isRefreshing());
        QVERIFY(!auth->isRefreshing());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Profile Updated")});
        const Notice &notice = f->views.notices.first();
        QCOMPARE(notice.text, QStringLiteral("Your profile information has been refreshed"));
        QCOMPARE(notice.place, Notice::Place::Top);
        // rgb() leaves out alpha, so the colour and its 0.9 opacity are checked on separate lines.
        QCOMPARE(notice.background.rgb(), QColor::fromRgba(0xFF10B981).rgb());
        QCOMPARE(notice.background.alphaF(), 0.9f);
        QCOMPARE(notice.durationMs, 2000);
        // Checks only that Icons can draw the code point, not which glyph it is.
        QVERIFY2(!Icons::glyph(notice.iconCodePoint).isEmpty(), "an icon the icon table draws");
        QCOMPARE(notice.iconColor, QColor(Qt::white));
    }

    void doublePressRefreshesOnce() {
        signIn();
        ProfileRefresh refresh(auth);
        // The second press comes while the first is still in flight.
        refresh.refresh();
        refresh.refresh();
        // Still busy right after the presses, so refresh() returns before its request ends.
        QVERIFY(refresh.isRefreshing());
        QVERIFY(f->runUntil([&] { return !refresh.isRefreshing(); }));
        // One request and a counter of 1 show the second press was dropped, not queued behind the
        // first.
        QCOMPARE(f->backend.requests(kProfilePath).size(), 1);
        QCOMPARE(refresh.refreshCounter(), 1);
    }

    // A refresh that did not reach the account says so and offers "Retry".
    void failedRefreshOffersRetry() {
        signIn();
        ProfileRefresh refresh(auth);
        // The next profile request answers 503, so this refresh fails.
        f->backend.failNext(kProfilePath, 503, -1);
        f->await(refresh.refreshProfileData());
        QCOMPARE(refresh.refreshCounter(), 0);
        QVERIFY(!refresh.isRefreshing());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Refresh Failed")});
        // Copied rather than bound by reference, since the retry below appends new notices to the
        // same list.
        const Notice failed = f->views.notices.first();
        QCOMPARE(failed.text, QStringLiteral("Failed to update profile. Please check your connection."));
        QCOMPARE(failed.durationMs, 3000);
        QCOMPARE(failed.place, Notice::Place::Top);
        QVERIFY(failed.action);
        QCOMPARE(failed.action->label, QStringLiteral("Retry"));
        QVERIFY(f->log.contains(QStringLiteral("❌ [PROFILE] Error refreshing profile: ")));

        // Clears the injected failure so the retry's request succeeds.
        f->backend.reset();
        failed.action->run();
        // The retry runs on the same ProfileRefresh, whose counter moves from 0 to 1.
        QVERIFY(f->runUntil([&] { return refresh.refreshCounter() == 1; }));
        QCOMPARE(f->views.titles().last(), QStringLiteral("Profile Updated"));
    }

    // A 200 answer that is not the account's keeps the account and its stored copy as they
    // were and reports the refresh as failed.
    void damagedProfileAnswerIsRefused_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("empty") << "profile-empty";
        QTest::newRow("null") << "profile-null";
        QTest::newRow("wrong types") << "profile-wrong-types";
        QTest::newRow("huge") << "profile-huge";
    }
    void damagedProfileAnswerIsRefused() {
        QFETCH(QString, shape);
        signIn();
        // Taken after signIn, so the comparisons below measure only the refresh.
        const User before = *auth->currentUser();
        const QString stored = f->storage->read<QString>(QLatin1String(StorageKeys::userData)).value_or(QString());
        // Required non-empty; otherwise the final storage comparison would also pass if the stored
        // copy were wiped.
        QVERIFY(!stored.isEmpty());
        ProfileRefresh refresh(auth);
        f->backend.answerBadly(kProfilePath, shape);
        f->await(refresh.refreshProfileData());
        QCOMPARE(*auth->currentUser(), before);
        QCOMPARE(auth->membershipStatus(), QStringLiteral("active"));
        QCOMPARE(f->storage->read<QString>(QLatin1String(StorageKeys::userData)).value_or(QString()), stored);
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Refresh Failed")});
        QCOMPARE(refresh.refreshCounter(), 0);
        // Every shape ends in the same refusal log line.
        QVERIFY(f->log.contains(QStringLiteral("⚠️ [AUTH] Profile answer without the account's identity refused")));
    }

    // A field of the wrong type keeps the account's value of it, in memory and stored, while
    // the rest of the answer is applied.
    void fieldOfTheWrongTypeKeepsItsValue_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("wrong");
        // 50,000 entries make the wrong-typed plan field very large as well.
        QJsonArray plans;
        for (int i = 0; i < 50000; ++i)
            plans.append(QStringLiteral("plan %1").arg(i));
        QTest::newRow("plan as a long list") << "active_membership_plan" << QJsonValue(plans);
        QTest::newRow("status as an object") << "membership_status" << QJsonValue(QJsonObject{{"value", "active"}});
        QTest::newRow("expiry as a list") << "membership_expiry_date" << QJsonValue(QJsonArray{"2099-12-31"});
        QTest::newRow("coins as a flag") << "rewarded_coins" << QJsonValue(true);
        QTest::newRow("avatars as text") << "avatar_urls" << QJsonValue(QStringLiteral("https://a.example/1.png"));
    }
    void fieldOfTheWrongTypeKeepsItsValue() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, wrong);
        signIn();
        const QJsonObject before = auth->currentUser()->toJson().toJsonValue().toObject();
        // Starts from the member's own record, so the answer carries the signed-in identity and is
        // applied rather than refused.
        QJsonObject answer = StandinBackend::user(QStringLiteral("member"));
        answer.remove(QStringLiteral("password"));
        answer.insert(QStringLiteral("first_name"), QStringLiteral("Mira"));
        // "Mira" and 25 coins mark that the well-typed fields of the answer were applied.
        answer.insert(QStringLiteral("rewarded_coins"), 25);
        // For the coins row, this replaces the 25 set just above with true.
        answer.insert(key, wrong);
        f->backend.answerRaw(kProfilePath, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        // The awaited result must be truthy, so an answer with one wrong-typed field still counts
        // as a successful refresh.
        QVERIFY(f->await(auth->refreshUserProfile(false)));

        const QJsonObject after = auth->currentUser()->toJson().toJsonValue().toObject();
        QCOMPARE(after.value(key), before.value(key));
        QCOMPARE(auth->currentUser()->firstName(), QStringLiteral("Mira"));
        // Skipped for the coins row, whose 25 was overwritten, so the count there must keep its
        // old value instead.
        if (key != QLatin1String("rewarded_coins"))
            QCOMPARE(auth->currentUser()->rewardedCoins(), 25);
        const QString stored = f->storage->read<QString>(QLatin1String(StorageKeys::userData)).value_or(QString());
        QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).object().value(key), before.value(key));
        // Still premium even when the wrong-typed field is the status or the expiry date.
        QVERIFY(auth->isPremiumMember());
        QVERIFY(f->log.contains(QStringLiteral("⚠️ [AUTH] Profile fields of the wrong type keep their values: ") + key));
    }

    void profileAnswerOfAnotherAccountIsRefused() {
        signIn();
        const User before = *auth->currentUser();
        ProfileRefresh refresh(auth);
        // An identity other than the signed-in member's, with an inactive status that must not be
        // applied.
        f->backend.answerRaw(kProfilePath, R"({"user_id":999,"user_name":"someone","membership_status":"inactive"})");
        f->await(refresh.refreshProfileData());
        QCOMPARE(*auth->currentUser(), before);
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Refresh Failed")});
    }

    void expiredSessionSignsOutWithoutARefreshFailure() {
        signIn();
        ProfileRefresh refresh(auth);
        f->backend.failNext(kProfilePath, 401, -1);
        f->await(refresh.refreshProfileData());
        // The 401 signs the user out; the titles show "Session Expired" and neither refresh
        // outcome.
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(f->views.titles().contains(QStringLiteral("Session Expired")));
        QVERIFY(!f->views.titles().contains(QStringLiteral("Refresh Failed")));
        QVERIFY(!f->views.titles().contains(QStringLiteral("Profile Updated")));
    }

    void signedOutRefreshAsksToSignIn() {
        // No signIn here, so auth has never logged in.
        ProfileRefresh refresh(auth);
        f->await(refresh.refreshProfileData());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Authentication Required")});
        QCOMPARE(f->views.notices.first().text, QStringLiteral("Please log in to refresh your profile"));
        QCOMPARE(refresh.refreshCounter(), 0);
        QVERIFY(!refresh.isRefreshing());
        // The refresh stops before any request reaches the backend.
        QVERIFY(f->backend.requests(kProfilePath).isEmpty());
    }
};

// QTEST_MAIN supplies the application object and event loop that the awaited tasks run on.
QTEST_MAIN(ProfileRefreshTest)
#include "tst_profilerefresh.moc"
