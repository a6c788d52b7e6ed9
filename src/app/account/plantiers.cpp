/*
 * Decides which listed plans the plans screen offers an account, using the catalogue's tiers, and
 * sizes the grid. filteredPlans compares each listed plan's tier, found through planOrderFromId
 * and its short forms, with the active plan's tier from planOrder, and logs each decision.
 */
#include "plantiers.h"

#include "app/core/logger.h"
#include "plancatalogue.h"

#include <QHash>

namespace PlanTiers {

int planOrder(const QString &activePlanId) { return PlanCatalogue::tier(activePlanId); }

int planOrderFromId(const QString &planId) {
    // Short forms the plans screen knows besides the catalogue's names.
    static const QHash<QString, QString> shortForms = {{"week", "1_week"},   {"month", "1_month"}, {"3_month", "3_months"},
                                                       {"6_month", "6_months"}, {"year", "1_year"}, {"yearly", "1_year"},
                                                       {"2_year", "2_years"}};
    const QString id = planId.toLower();
    // The short form is mapped first, then matched against catalogue ids and listed names: "Month"
    // becomes "1_month" and gives 2, while "annual" gives 5 directly.
    const int tier = PlanCatalogue::listedTier(shortForms.value(id, id));
    if (tier == 0)
        logLine(QStringLiteral("⚠️ [MEMBERSHIP] Unknown plan ID: %1, returning order 0").arg(planId));
    return tier;
}

QString formatPlanName(const QString &planId) { return PlanCatalogue::nameOf(planId, &PlanCatalogue::Plan::plansName); }

QList<MembershipPlan> filteredPlans(const QList<MembershipPlan> &plans, const Account &account) {
    logLine(QStringLiteral("🔍 [MEMBERSHIP] === FILTERING DEBUG START ==="));
    for (const MembershipPlan &plan : plans)
        logLine(QStringLiteral("🔍 [MEMBERSHIP] Plan: id=%1, name=%2, sortOrder=%3")
                    .arg(plan.id(), plan.name())
                    .arg(plan.sortOrder()));
    QList<MembershipPlan> shown;
    if (!account.signedIn) {
        shown = plans;
        logLine(QStringLiteral("✅ [MEMBERSHIP] User not logged in - showing all %1 plans").arg(plans.size()));
    } else if (!account.active) {
        shown = plans;
        logLine(QStringLiteral("✅ [MEMBERSHIP] No active plan - showing all %1 plans").arg(plans.size()));
    } else {
        // An active plan outside the six tiers, such as newcomer_bonus, gives 0, so every listed
        // plan with a known tier counts as higher.
        const int current = planOrder(account.activePlan);
        logLine(QStringLiteral("🔍 [MEMBERSHIP] Current plan: %1 (tier %2)").arg(account.activePlan).arg(current));
        for (const MembershipPlan &plan : plans) {
            const int tier = planOrderFromId(plan.id());
            // The comparison is strictly higher: with 3_months (tier 3) active, 6_months, 1_year
            // and 2_years stay, and an unknown listed id has tier 0 and is always hidden here.
            const bool higher = tier > current;
            logLine(QStringLiteral("🔍 [MEMBERSHIP] %1: tier %2 vs current %3 - %4")
                        .arg(plan.id())
                        .arg(tier)
                        .arg(current)
                        .arg(higher ? QStringLiteral("shown") : QStringLiteral("hidden")));
            if (higher)
                shown.append(plan);
        }
        logLine(QStringLiteral("✅ [MEMBERSHIP] Filtered result: %1/%2 plans").arg(shown.size()).arg(plans.size()));
        // An empty result means nothing outranks the active plan, as when 2_years is active.
        if (shown.isEmpty())
            logLine(QStringLiteral("⚠️ [MEMBERSHIP] No upgrade plans available - user has highest tier plan: %1")
                        .arg(account.activePlan));
    }
    logLine(QStringLiteral("🔍 [MEMBERSHIP] === FILTERING DEBUG END ==="));
    return shown;
}

bool isCurrentPlan(const QString &planId, const QString &activePlan, const QString &membershipStatus, bool expired) {
    // The ids are compared exactly, letter case included; only the status ignores case.
    return planId == activePlan && membershipStatus.toLower() == QLatin1String("active") && !expired;
}

// Widths below 600 give 1 column, 600 up to below 1200 give 2, and 1200 and up give 3.
int gridColumns(double gridWidth) { return gridWidth < 600 ? 1 : gridWidth < 1200 ? 2 : 3; }

} // namespace PlanTiers
