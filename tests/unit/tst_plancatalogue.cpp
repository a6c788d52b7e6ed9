#include "app/account/user.h"
#include "app/account/plancatalogue.h"
#include "app/account/plantiers.h"

#include <QtTest>

// The catalogue is what the membership rules, the plans screen's tiers and the home screen's
// badge read: for every id they must agree, in any letter case.
class PlanCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void rulesAgree_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("badge");
        QTest::newRow("1_week") << "1_week" << true << true << 1 << "1W";
        QTest::newRow("1_month") << "1_month" << true << true << 2 << "1M";
        QTest::newRow("3_months") << "3_months" << true << true << 3 << "3M";
        QTest::newRow("6_months") << "6_months" << true << true << 4 << "6M";
        QTest::newRow("1_year") << "1_year" << true << true << 5 << "1Y";
        QTest::newRow("2_years in capitals") << "2_YEARS" << true << true << 6 << "2Y";
        QTest::newRow("newcomer bonus, no tier") << "Newcomer_Bonus" << true << true << 0 << "🎁";
        QTest::newRow("free in capitals") << "FREE" << false << false << 0 << "F";
        QTest::newRow("no plan") << "" << false << false << 0 << "F";
        QTest::newRow("a listed name is no account plan") << "monthly" << false << true << 0 << "F";
        QTest::newRow("unknown") << "gold" << false << true << 0 << "F";
    }
    void rulesAgree() {
        QFETCH(QString, id);
        QFETCH(bool, premium);
        QFETCH(bool, paid);
        QFETCH(int, tier);
        QFETCH(QString, badge);
        QCOMPARE(PlanCatalogue::isPremiumPlan(id), premium);
        QCOMPARE(User::canonicalPlanIds().contains(id.toLower()), premium);
        QCOMPARE(PlanCatalogue::isPaidPlan(id), paid);
        QCOMPARE(PlanTiers::planOrder(id), tier);
        QCOMPARE(PlanCatalogue::badgeOf(id).badgeText, badge);
        // The home screen draws a badge exactly for the plans the crown and the rules count.
        QCOMPARE(PlanCatalogue::badgeOf(id).badgeText != QLatin1String("F"), premium);
        if (tier > 0) { // a listed plan under its canonical id ranks as the account's plan does
            QCOMPARE(PlanTiers::planOrderFromId(id), tier);
            QCOMPARE(MembershipPlan::_getSortOrderFromId(id), tier);
        }
    }
};

QTEST_GUILESS_MAIN(PlanCatalogueTest)
#include "tst_plancatalogue.moc"
