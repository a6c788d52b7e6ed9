#include "app/controllers/authcontroller.h"
#include "app/controllers/profilerefresh.h"
#include "app/views/icons.h"
#include "support/clientfixture.h"

namespace {
const QString kProfilePath = QStringLiteral("/custom/v1/user/profile");
} // namespace

// The profile screen's refresh against the stand-in backend.
class ProfileRefreshTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    AuthController *auth = nullptr;

    void signIn() {
        f->await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
        QVERIFY(auth->isLoggedIn());
        f->views.notices.clear();
        f->backend.reset();
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        auth = f->put(new AuthController);
    }
    void cleanup() { f.reset(); }

    void refreshRaisesTheCounterAndSaysSo() {
        signIn();
        ProfileRefresh refresh(auth);
        auth->setIsRefreshing(true);
        f->await(refresh.refreshProfileData());
        QCOMPARE(refresh.refreshCounter(), 1);
        QVERIFY(!refresh.isRefreshing());
        QVERIFY(!auth->isRefreshing());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Profile Updated")});
        const Notice &notice = f->views.notices.first();
        QCOMPARE(notice.text, QStringLiteral("Your profile information has been refreshed"));
        QCOMPARE(notice.place, Notice::Place::Top);
        QCOMPARE(notice.background.rgb(), QColor::fromRgba(0xFF10B981).rgb());
        QCOMPARE(notice.background.alphaF(), 0.9f);
        QCOMPARE(notice.durationMs, 2000);
        QVERIFY2(!Icons::glyph(notice.iconCodePoint).isEmpty(), "an icon the icon table draws");
        QCOMPARE(notice.iconColor, QColor(Qt::white));
    }

    void doublePressRefreshesOnce() {
        signIn();
        ProfileRefresh refresh(auth);
        refresh.refresh();
        refresh.refresh();
        QVERIFY(refresh.isRefreshing());
        QVERIFY(f->runUntil([&] { return !refresh.isRefreshing(); }));
        QCOMPARE(f->backend.requests(kProfilePath).size(), 1);
        QCOMPARE(refresh.refreshCounter(), 1);
    }

    // A refresh that did not reach the account says so and offers "Retry".
    void failedRefreshOffersRetry() {
        signIn();
        ProfileRefresh refresh(auth);
        f->backend.failNext(kProfilePath, 503, -1);
        f->await(refresh.refreshProfileData());
        QCOMPARE(refresh.refreshCounter(), 0);
        QVERIFY(!refresh.isRefreshing());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Refresh Failed")});
        const Notice failed = f->views.notices.first();
        QCOMPARE(failed.text, QStringLiteral("Failed to update profile. Please check your connection."));
        QCOMPARE(failed.durationMs, 3000);
        QCOMPARE(failed.place, Notice::Place::Top);
        QVERIFY(failed.action);
        QCOMPARE(failed.action->label, QStringLiteral("Retry"));
        QVERIFY(f->log.contains(QStringLiteral("❌ [PROFILE] Error refreshing profile: ")));

        f->backend.reset();
        failed.action->run();
        QVERIFY(f->runUntil([&] { return refresh.refreshCounter() == 1; }));
        QCOMPARE(f->views.titles().last(), QStringLiteral("Profile Updated"));
    }

    void expiredSessionSignsOutWithoutARefreshFailure() {
        signIn();
        ProfileRefresh refresh(auth);
        f->backend.failNext(kProfilePath, 401, -1);
        f->await(refresh.refreshProfileData());
        QVERIFY(!auth->isLoggedIn());
        QVERIFY(f->views.titles().contains(QStringLiteral("Session Expired")));
        QVERIFY(!f->views.titles().contains(QStringLiteral("Refresh Failed")));
        QVERIFY(!f->views.titles().contains(QStringLiteral("Profile Updated")));
    }

    void signedOutRefreshAsksToSignIn() {
        ProfileRefresh refresh(auth);
        f->await(refresh.refreshProfileData());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Authentication Required")});
        QCOMPARE(f->views.notices.first().text, QStringLiteral("Please log in to refresh your profile"));
        QCOMPARE(refresh.refreshCounter(), 0);
        QVERIFY(!refresh.isRefreshing());
        QVERIFY(f->backend.requests(kProfilePath).isEmpty());
    }
};

QTEST_MAIN(ProfileRefreshTest)
#include "tst_profilerefresh.moc"
