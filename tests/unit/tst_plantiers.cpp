/*
 * Tests PlanTiers' rules for the plans screen: which listed plans an account sees, how plan ids
 * rank and are named, when a plan counts as current, and how many grid columns fit a width.
 * filteredPlans is checked for its result and also for the log lines it writes between its start
 * and end markers, captured with LogCapture. plansWithIds builds minimal plans whose id and name
 * are the same string, and idsOf reads the ids back in order, so results compare as plain lists.
 */
#include "support/testing.h"

#include "app/core/logger.h"
#include "app/account/plantiers.h"

namespace {
// Ten ids in list order: the six canonical ones, other spellings that planOrderFromId ranks like
// them, and lifetime, which ranks 0.
const QStringList kListed = {"1_week", "1_month", "3_months", "6_months", "1_year",
                             "2_years", "Biennial", "2_YEAR", "monthly", "lifetime"};

QList<MembershipPlan> plansWithIds(const QStringList &ids) {
    QList<MembershipPlan> plans;
    for (const QString &id : ids) {
        MembershipPlan::Fields fields;
        fields.id = id;
        fields.name = id;
        // Only id and name vary; every plan gets the same fixed price.
        fields.price = QStringLiteral("$1.00");
        plans.append(MembershipPlan(fields));
    }
    return plans;
}

QStringList idsOf(const QList<MembershipPlan> &plans) {
    QStringList ids;
    for (const MembershipPlan &plan : plans)
        ids.append(plan.id());
    return ids;
}
} // namespace

class PlanTiersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Logger::instance().setConsoleEnabled(false); }

    // Who sees which plans: only a higher tier for an active member, in list order.
    void filter_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("activePlan");
        QTest::addColumn<QStringList>("shown");
        // All ids but lifetime, the only listed one that ranks 0.
        const QStringList knownTiers = kListed.mid(0, 9);
        QTest::newRow("signed out") << false << false << "" << kListed;
        QTest::newRow("no membership") << true << false << "" << kListed;
        QTest::newRow("expired annual") << true << false << "1_year" << kListed;
        // Only plans ranked above 1_year remain: 2_years and its two other spellings.
        QTest::newRow("annual") << true << true << "1_year" << QStringList{"2_years", "Biennial", "2_YEAR"};
        QTest::newRow("annual in capitals") << true << true << "1_YEAR" << QStringList{"2_years", "Biennial", "2_YEAR"};
        // The top tier leaves nothing, which also logs the no-upgrades line.
        QTest::newRow("two years") << true << true << "2_years" << QStringList{};
        // An active plan ranking 0, such as newcomer_bonus or monthly, which planOrder does not
        // know, shows every plan ranked above 0.
        QTest::newRow("newcomer bonus") << true << true << "newcomer_bonus" << knownTiers;
        QTest::newRow("monthly is no canonical id") << true << true << "monthly" << knownTiers;
        // Listed monthly ranks above 1_week, so it stays.
        QTest::newRow("weekly") << true << true << "1_week"
                                << QStringList{"1_month", "3_months", "6_months", "1_year", "2_years", "Biennial",
                                               "2_YEAR", "monthly"};
    }
    void filter() {
        QFETCH(bool, signedIn);
        QFETCH(bool, active);
        QFETCH(QString, activePlan);
        QFETCH(QStringList, shown);
        LogCapture log;
        const auto result = PlanTiers::filteredPlans(plansWithIds(kListed), {signedIn, active, activePlan});
        QCOMPARE(idsOf(result), shown);
        // LogCapture holds only this call's lines, so the markers are first and last.
        QVERIFY(log.lines().first().contains(QLatin1String("=== FILTERING DEBUG START ===")));
        QVERIFY(log.lines().last().contains(QLatin1String("=== FILTERING DEBUG END ===")));
        // Wording depends on the case: all 10 plans when signed out or inactive, otherwise a count
        // such as 3/10 for annual.
        if (!signedIn)
            QVERIFY(log.contains(QStringLiteral("✅ [MEMBERSHIP] User not logged in - showing all 10 plans")));
        else if (!active)
            QVERIFY(log.contains(QStringLiteral("✅ [MEMBERSHIP] No active plan - showing all 10 plans")));
        else
            QVERIFY(log.contains(QStringLiteral("✅ [MEMBERSHIP] Filtered result: %1/10 plans").arg(shown.size())));
        // The no-upgrades line appears exactly when an active member's list comes back empty.
        QCOMPARE(log.contains(QStringLiteral("No upgrade plans available")), active && shown.isEmpty());
    }

    // Listed ids go through planOrderFromId, which knows more spellings (Semi-Annual ranks 4) and
    // logs unknown ids; planOrder knows none of these, so semi-annual ranks 0.
    void unknownListedIdIsLogged() {
        LogCapture log;
        QCOMPARE(PlanTiers::planOrderFromId(QStringLiteral("lifetime")), 0);
        QVERIFY(log.contains(QStringLiteral("⚠️ [MEMBERSHIP] Unknown plan ID: lifetime, returning order 0")));
        QCOMPARE(PlanTiers::planOrderFromId(QStringLiteral("Semi-Annual")), 4);
        QCOMPARE(PlanTiers::planOrder(QStringLiteral("semi-annual")), 0);
    }

    // Current only when the ids match exactly with case, the status is active in any case, and the
    // plan has not expired.
    void currentPlan_data() {
        QTest::addColumn<QString>("planId");
        QTest::addColumn<QString>("activePlan");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("current");
        QTest::newRow("same id, active") << "monthly" << "monthly" << "active" << false << true;
        QTest::newRow("status in capitals") << "1_month" << "1_month" << "Active" << false << true;
        QTest::newRow("id differs in case") << "1_MONTH" << "1_month" << "active" << false << false;
        QTest::newRow("expired") << "1_month" << "1_month" << "active" << true << false;
        QTest::newRow("inactive") << "1_month" << "1_month" << "inactive" << false << false;
        QTest::newRow("signed out") << "1_month" << "" << "" << false << false;
    }
    void currentPlan() {
        QFETCH(QString, planId);
        QFETCH(QString, activePlan);
        QFETCH(QString, status);
        QFETCH(bool, expired);
        QFETCH(bool, current);
        QCOMPARE(PlanTiers::isCurrentPlan(planId, activePlan, status, expired), current);
    }

    // Canonical ids get display names in any case; newcomer_bonus comes out as NEWCOMER BONUS and
    // an empty id stays empty.
    void planName_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("weekly") << "1_week" << "Weekly Premium";
        QTest::newRow("annual in capitals") << "1_YEAR" << "Annual Premium";
        QTest::newRow("two years") << "2_years" << "Two Years Premium";
        QTest::newRow("newcomer bonus") << "newcomer_bonus" << "NEWCOMER BONUS";
        QTest::newRow("empty") << "" << "";
    }
    void planName() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(PlanTiers::formatPlanName(id), name);
    }

    // Breakpoints: below 600 gives one column, below 1200 two, from 1200 on three.
    void grid_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("450") << 450.0 << 1;
        QTest::newRow("599") << 599.0 << 1;
        QTest::newRow("600") << 600.0 << 2;
        QTest::newRow("1199") << 1199.0 << 2;
        QTest::newRow("1200") << 1200.0 << 3;
    }
    void grid() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(PlanTiers::gridColumns(width), columns);
    }
};

QTEST_GUILESS_MAIN(PlanTiersTest)
#include "tst_plantiers.moc"
