/*
 * Checks AuthController's membership rules against a signed-in user built from JSON, with time
 * read from a ManualClock installed through Clock::setCurrent. init creates new folders, a clock,
 * constants and a storage that has finished init and is registered in the ServiceLocator, and only
 * then the controller. cleanup undoes these in reverse order. The tests cover expiry and its grace
 * period, case in plan and status names, counting days across clock changes, logging of unparsable
 * dates, membership notices and the refresh polls pending on the clock.
 */
#include "app/account/authcontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "support/recordingviews.h"
#include "support/storagefixture.h"
#include "support/testing.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <ctime>

// The membership tests read only the account and the clock.
class MembershipRulesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> folders;
    // Owned by the fixture, so it outlives the controller; it stays the current clock from init to
    // cleanup, except while a zoned row replaces it.
    std::unique_ptr<ManualClock> clock;
    StorageService *storage = nullptr;
    AuthController *auth = nullptr;

    // Replaces the current user with one that has a name and the three membership fields, so every
    // rule under test reads only these values.
    void signIn(const QString &plan, const QString &status, const QString &expiry) {
        auth->setCurrentUser(User::fromJson(QJsonObject{
            {"user_name", "u"}, {"active_membership_plan", plan}, {"membership_status", status}, {"membership_expiry_date", expiry}}));
    }

private slots:
    // awaitTask blocks until storage init has finished, so the storage is complete before it is
    // registered and before the controller is created.
    void init() {
        // Console output is off, but LogCapture still receives lines, which the unparsable-date
        // test relies on.
        Logger::instance().setConsoleEnabled(false);
        folders = std::make_unique<StorageFixture>();
        // 23:50 local time.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 10), QTime(23, 50)));
        Clock::setCurrent(clock.get());
        AppConstants::resetForTests();
        AppConstants::loadFromText("BASE_URL=\n");
        ServiceLocator::instance().reset();
        storage = new StorageService;
        awaitTask(storage->init());
        ServiceLocator::instance().put<StorageService>(storage);
        auth = new AuthController;
    }
    // The controller is deleted while storage still exists. The locator drops its pointer before
    // storage is flushed and deleted. The clock is unset before the ManualClock is freed, so no
    // freed clock remains current.
    void cleanup() {
        delete auth;
        ServiceLocator::instance().reset();
        awaitTask(storage->flush());
        delete storage;
        Clock::setCurrent(nullptr);
        clock.reset();
        folders.reset();
    }

    // With no user, every query gives a neutral answer: false, 0 or an empty string.
    void signedOutGivesNeutralValues() {
        QVERIFY(!auth->isMembershipExpired());
        QVERIFY(!auth->hasMembership());
        QVERIFY(!auth->isPremiumMember());
        QCOMPARE(auth->membershipDaysRemaining(), 0);
        QCOMPARE(auth->membershipStatus(), QString());
        QCOMPARE(auth->activeMembershipPlan(), QString());
        QCOMPARE(auth->membershipExpiryDate(), QString());
    }

    // A paid plan with no expiry counts as expired and gives no membership. A free plan, in any
    // case, has a membership but is not premium. A short grace period applies: an expiry 30 s past
    // is still live, while 61 s past is expired. Days count calendar days, so 00:30 tomorrow gives
    // 1 and later today gives 0. An unknown plan has a membership and days but no premium. An
    // inactive status is neither expired nor a membership.
    void rules_data() {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("has");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<int>("days");
        // now: 2026-03-10 23:50 local
        QTest::newRow("paid plan without expiry") << "1_month" << "active" << "" << true << false << false << 0;
        QTest::newRow("free without expiry") << "free" << "active" << "" << false << true << false << 0;
        QTest::newRow("FREE without expiry") << "FREE" << "active" << "" << false << true << false << 0;
        QTest::newRow("no plan") << "" << "active" << "" << false << false << false << 0;
        QTest::newRow("30 s past, in grace") << "1_month" << "active" << "2026-03-10T23:49:30" << false << true << true << 0;
        QTest::newRow("61 s past") << "1_month" << "active" << "2026-03-10T23:48:59" << true << false << false << 0;
        QTest::newRow("capitals") << "1_Month" << "Active" << "2026-04-01" << false << true << true << 22;
        QTest::newRow("tomorrow 00:30") << "1_week" << "active" << "2026-03-11T00:30:00" << false << true << true << 1;
        QTest::newRow("later today") << "1_week" << "active" << "2026-03-10T23:59:00" << false << true << true << 0;
        // Expiry strings are also accepted with a blank in place of T, and with fractional seconds
        // and a Z zone.
        QTest::newRow("blank separator") << "1_year" << "active" << "2026-03-12 08:00:00" << false << true << true << 2;
        QTest::newRow("fraction and zone") << "2_years" << "active" << "2026-03-13T10:00:00.123456Z" << false << true << true << 3;
        QTest::newRow("unparsable") << "1_month" << "active" << "soon" << true << false << false << 0;
        QTest::newRow("inactive status") << "1_month" << "inactive" << "2026-04-01" << false << false << false << 0;
        QTest::newRow("unknown plan") << "gold" << "active" << "2026-04-01" << false << true << false << 22;
        // newcomer_bonus counts as premium; a bare date for tomorrow gives 1 day.
        QTest::newRow("newcomer bonus") << "newcomer_bonus" << "active" << "2026-03-11" << false << true << true << 1;
    }
    // All four queries read the same signed-in user, so each row checks them together.
    void rules() {
        QFETCH(QString, plan);
        QFETCH(QString, status);
        QFETCH(QString, expiry);
        QFETCH(bool, expired);
        QFETCH(bool, has);
        QFETCH(bool, premium);
        QFETCH(int, days);
        signIn(plan, status, expiry);
        QCOMPARE(auth->isMembershipExpired(), expired);
        QCOMPARE(auth->hasMembership(), has);
        QCOMPARE(auth->isPremiumMember(), premium);
        QCOMPARE(auth->membershipDaysRemaining(), days);
    }

    // Days are counted on the calendar: a local day that the clock change shortens or
    // lengthens still counts as one.
    void daysRemainingAcrossAClockChange_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<int>("days");
        // Each time is built with no zone attached, so it is read in whatever zone the row sets. A
        // span that includes a day shortened or lengthened by the clock change still counts each
        // calendar day once.
        const auto at = [](int month, int day, int hour) { return QDateTime(QDate(2026, month, day), QTime(hour, 0)); };
        QTest::newRow("Berlin, summer time begins") << QByteArray("Europe/Berlin") << at(3, 28, 12) << "2026-03-30" << 2;
        QTest::newRow("Berlin, weeks across it") << QByteArray("Europe/Berlin") << at(3, 10, 23) << "2026-04-01T12:00:00" << 22;
        // A UTC expiry is converted to local time before days are counted: 10:00Z is midday in
        // Berlin on the same date, so the count stays 2.
        QTest::newRow("Berlin, UTC expiry") << QByteArray("Europe/Berlin") << at(3, 28, 12) << "2026-03-30T10:00:00Z" << 2;
        QTest::newRow("New York, summer time begins") << QByteArray("America/New_York") << at(3, 7, 9) << "2026-03-09T08:00:00" << 2;
        QTest::newRow("Berlin, summer time ends") << QByteArray("Europe/Berlin") << at(10, 24, 10) << "2026-10-26" << 2;
    }
    void daysRemainingAcrossAClockChange() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, expiry);
        QFETCH(int, days);
        const QByteArray previousZone = qgetenv("TZ");
        // The guard runs even if a QCOMPARE returns early. zoned is declared after it, so zoned is
        // destroyed first, and the guard then puts back TZ and the fixture's clock.
        const auto restoreZone = qScopeGuard([this, &previousZone] {
            if (previousZone.isEmpty())
                qunsetenv("TZ");
            else
                qputenv("TZ", previousZone);
            // tzset makes the C library reread TZ; without it, local-time conversion would keep
            // using the previous zone.
            tzset();
            Clock::setCurrent(clock.get());
        });
        qputenv("TZ", zone);
        tzset();
        // The local time of the row's zone.
        ManualClock zoned(QDateTime(now.date(), now.time()));
        Clock::setCurrent(&zoned);
        signIn(QStringLiteral("1_month"), QStringLiteral("active"), expiry);
        QCOMPARE(auth->membershipDaysRemaining(), days);
    }

    // The parse failure is not remembered: each evaluation parses the date again and logs again,
    // so two calls give two lines.
    void unparsableExpiryIsLoggedAtEveryEvaluation() {
        LogCapture log;
        signIn(QStringLiteral("1_month"), QStringLiteral("active"), QStringLiteral("soon"));
        auth->isMembershipExpired();
        auth->isMembershipExpired();
        QCOMPARE(log.lines().filter(QStringLiteral("⚠️ Error parsing expiry date: soon")).size(), 2);
    }

    // Only the exact lower-case statuses have their own text, and only "active" gets the info
    // colour. "Active" falls to the generic text with the error colour, so this match is
    // case-sensitive, unlike the rules above.
    void membershipUpdateNotices_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("active") << "active" << QStringLiteral("Your membership is now active! 🎉") << NoticeColors::info;
        QTest::newRow("expired") << "expired" << "Your membership has expired. Consider renewing." << NoticeColors::error;
        QTest::newRow("inactive") << "inactive" << "Your membership is currently inactive." << NoticeColors::error;
        QTest::newRow("other") << "Active" << "Your membership status has been updated" << NoticeColors::error;
    }
    void membershipUpdateNotices() {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        // Records every notice shown while it exists.
        RecordingViews views;
        auth->_showMembershipStatusUpdate(status);
        QCOMPARE(views.notices.size(), 1);
        QCOMPARE(views.notices[0].title, QStringLiteral("Membership Update"));
        QCOMPARE(views.notices[0].text, text);
        QCOMPARE(views.notices[0].background, colour);
        // Every notice carries the title Membership Update and is placed at the top.
        QCOMPARE(views.notices[0].place, Notice::Place::Top);
    }

    // After _setupPeriodicRefresh, the first sign-in adds one pending timer to the clock. Later
    // sign-ins add none, even when the status or plan changes. onClose cancels the timer, so the
    // count returns to where it started.
    void oneRestoreAndLaterRefreshesStartOnePoll() {
        auth->_setupPeriodicRefresh();
        const int before = clock->pendingCount();
        signIn(QStringLiteral("1_month"), QStringLiteral("active"), QStringLiteral("2027-01-01"));
        QCOMPARE(clock->pendingCount(), before + 1);
        signIn(QStringLiteral("1_month"), QStringLiteral("expired"), QStringLiteral("2027-01-01"));
        signIn(QStringLiteral("1_week"), QStringLiteral("active"), QStringLiteral("2027-01-01"));
        QCOMPARE(clock->pendingCount(), before + 1);
        auth->onClose();
        QCOMPARE(clock->pendingCount(), before);
    }
};

QTEST_GUILESS_MAIN(MembershipRulesTest)
#include "tst_membershiprules.moc"
