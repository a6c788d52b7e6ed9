/*
 * Checks the account profile text helpers with Qt Test's data-driven pattern: each _data slot adds
 * named rows of input and expected output, and the slot of the same name fetches one row at a time
 * and compares the helper's result. Plan ids become display names, expiry strings become short
 * dates or are returned as given, and a User built by the local account helper decides whether the
 * device card shows.
 */
#include "support/testing.h"

#include "app/account/profileformat.h"

namespace {
// Fills only the four fields these checks read and leaves the rest of User::Fields at its
// defaults; passing std::nullopt for bonusDays shows how a missing day count is printed.
User account(const QString &status, const QString &plan, qint64 coins, std::optional<qint64> bonusDays = 0) {
    User::Fields fields;
    fields.membershipStatus = status;
    fields.activeMembershipPlan = plan;
    fields.rewardedCoins = coins;
    fields.newcomerBonusDays = bonusDays;
    return User(fields);
}
} // namespace

class ProfileFormatTest : public QObject {
    Q_OBJECT
private slots:
    // Ids match without regard to case, as the 1_MONTH row shows; an id outside the known set
    // comes back upper-cased with underscores turned into blanks, so gold_plus_v2 reads GOLD PLUS
    // V2.
    void planName_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("week") << "1_week" << "One Week\nPremium";
        QTest::newRow("month in capitals") << "1_MONTH" << "One Month\nPremium";
        QTest::newRow("three months") << "3_months" << "Three Months\nPremium";
        QTest::newRow("six months") << "6_months" << "Six Months\nPremium";
        QTest::newRow("year") << "1_year" << "One Year\nPremium";
        QTest::newRow("two years") << "2_years" << "Two Years\nPremium";
        QTest::newRow("free") << "Free" << "Free Plan";
        QTest::newRow("unknown") << "gold_plus_v2" << "GOLD PLUS V2";
    }
    void planName() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(ProfileFormat::formatPlanName(id), name);
    }

    // The date as written, or the UTC date when a zone is given; never the local date.
    void expiryDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "N/A";
        QTest::newRow("date") << "2026-03-05" << "Mar 5, 2026";
        QTest::newRow("compact date") << "20261205" << "Dec 5, 2026";
        QTest::newRow("date and time") << "2026-03-05T23:30:00" << "Mar 5, 2026";
        QTest::newRow("blank for T, fraction") << "2026-01-31 23:59:59.123456" << "Jan 31, 2026";
        QTest::newRow("comma fraction") << "2026-07-04T10:00:00,5" << "Jul 4, 2026";
        // 23:30 at -02:00 is 01:30 UTC, which is already Mar 6.
        QTest::newRow("offset moves to the next UTC day") << "2026-03-05T23:30:00-02:00" << "Mar 6, 2026";
        QTest::newRow("offset moves to the previous UTC day") << "2026-03-05T00:30:00+0100" << "Mar 4, 2026";
        // 23:00 at +02 is 21:00 UTC, which is still Mar 5, so the date does not change.
        QTest::newRow("hour-only offset") << "2026-03-05T23:00+02" << "Mar 5, 2026";
        QTest::newRow("Z") << "2026-12-31T23:59:59Z" << "Dec 31, 2026";
        // 20:00 at -05:00 is 01:00 UTC on the next day, so the shown date moves into the next
        // year.
        QTest::newRow("year end in UTC") << "2026-12-31T20:00:00-05:00" << "Jan 1, 2027";
        // Text that does not parse as a date is returned unchanged; only the empty string becomes
        // N/A.
        QTest::newRow("no date") << "soon" << "soon";
        QTest::newRow("impossible month") << "2026-13-05" << "2026-13-05";
        // A zone suffix is accepted only after a time, so a bare date followed by Z is returned as
        // written.
        QTest::newRow("zone without time") << "2026-03-05Z" << "2026-03-05Z";
    }
    void expiryDate() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ProfileFormat::formatExpiryDate(text), shown);
    }

    void deviceCard_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<qint64>("coins");
        QTest::addColumn<bool>("shown");
        QTest::newRow("premium") << "active" << "1_month" << qint64(0) << true;
        QTest::newRow("premium, status in capitals") << "ACTIVE" << "1_year" << qint64(0) << true;
        QTest::newRow("coins only") << "inactive" << "" << qint64(5) << true;
        // Status case matters here: with a non-canonical plan and no coins, active shows the card
        // and Active does not, while ACTIVE with the canonical 1_year does.
        QTest::newRow("active, plan not canonical") << "active" << "monthly" << qint64(0) << true;
        QTest::newRow("Active, plan not canonical") << "Active" << "monthly" << qint64(0) << false;
        QTest::newRow("active, no plan") << "active" << "" << qint64(0) << false;
        QTest::newRow("nothing") << "inactive" << "" << qint64(0) << false;
    }
    void deviceCard() {
        QFETCH(QString, status);
        QFETCH(QString, plan);
        QFETCH(qint64, coins);
        QFETCH(bool, shown);
        QCOMPARE(ProfileFormat::showsDeviceCard(account(status, plan, coins)), shown);
    }

    // A newcomer-bonus plan in either case is shown with its day count, and a missing count reads
    // as 0 days; other plans use the formatPlanName text.
    void activePlanAndDays() {
        QCOMPARE(ProfileFormat::activePlanText(account("active", "Newcomer_Bonus", 0, 7)),
                 QStringLiteral("Newcomer Bonus (7 days)"));
        QCOMPARE(ProfileFormat::activePlanText(account("active", "newcomer_bonus", 0, std::nullopt)),
                 QStringLiteral("Newcomer Bonus (0 days)"));
        QCOMPARE(ProfileFormat::activePlanText(account("active", "1_year", 0)), QStringLiteral("One Year\nPremium"));
        QCOMPARE(ProfileFormat::daysRemainingText(1), QStringLiteral("1 day"));
        QCOMPARE(ProfileFormat::daysRemainingText(8), QStringLiteral("8 days"));
    }
};

QTEST_GUILESS_MAIN(ProfileFormatTest)
#include "tst_profileformat.moc"
