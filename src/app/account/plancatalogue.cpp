/*
 * Holds one static table of the known plans and answers lookups on it through an index keyed by
 * lower-cased id, built once from the same table. The index stores pointers into that static
 * table, so the Plan pointers and references it returns stay valid. Names fall back to an
 * upper-cased label of the id, and unknown ids get tier 0 and the free plan's badge.
 */
#include "plancatalogue.h"

#include <QHash>

namespace PlanCatalogue {

namespace {

// Badge colours are shade 600 of the Material palette.
const QList<Plan> &plans() {
    static const QList<Plan> table = {
        {"1_week", true, 1, "weekly", "Weekly Premium", "One Week\nPremium", "1W", QColor::fromRgb(0xF4511Eu)},
        {"1_month", true, 2, "monthly", "Monthly Premium", "One Month\nPremium", "1M", QColor::fromRgb(0x6D4C41u)},
        {"3_months", true, 3, "quarterly", "Quarterly Premium", "Three Months\nPremium", "3M", QColor::fromRgb(0x8E24AAu)},
        {"6_months", true, 4, "semi-annual", "Semi-Annual Premium", "Six Months\nPremium", "6M", QColor::fromRgb(0x1E88E5u)},
        {"1_year", true, 5, "annual", "Annual Premium", "One Year\nPremium", "1Y", QColor::fromRgb(0x43A047u)},
        {"2_years", true, 6, "biennial", "Two Years Premium", "Two Years\nPremium", "2Y", QColor::fromRgb(0xE53935u)},
        {kNewcomerBonus, true, 0, "", "", "", "🎁", QColor::fromRgb(0x000000u)},
        {kFree, false, 0, "", "", "Free Plan", "F", QColor::fromRgb(0x757575u)},
    };
    return table;
}

// The index is built on first use; the ids in the table are already lower case, which find relies
// on when it lowers its argument.
const QHash<QString, const Plan *> &byId() {
    static const QHash<QString, const Plan *> index = [] {
        QHash<QString, const Plan *> ids;
        for (const Plan &plan : plans())
            ids.insert(plan.id, &plan);
        return ids;
    }();
    return index;
}

} // namespace

const Plan *find(const QString &planId) { return byId().value(planId.toLower(), nullptr); }

// Keeps the table order of the premium rows: the six tiered ids, then newcomer_bonus.
const QStringList &canonicalIds() {
    static const QStringList ids = [] {
        QStringList premium;
        for (const Plan &plan : plans())
            if (plan.premium)
                premium.append(plan.id);
        return premium;
    }();
    return ids;
}

bool isPremiumPlan(const QString &planId) {
    const Plan *plan = find(planId);
    return plan && plan->premium;
}

// Decided by the id's text alone: an empty id and "free" in any case are unpaid, and any other
// text, known or not, counts as paid.
bool isPaidPlan(const QString &planId) { return !planId.isEmpty() && planId.toLower() != kFree; }

int tier(const QString &planId) {
    const Plan *plan = find(planId);
    return plan ? plan->tier : 0;
}

QString nameOf(const QString &planId, QString Plan::*name) {
    const Plan *plan = find(planId);
    if (plan && !(plan->*name).isEmpty())
        return plan->*name;
    // For example, "newcomer_bonus" has an empty plansName, so it becomes "NEWCOMER BONUS", while
    // "3_months" gives "Quarterly Premium".
    return QString(planId).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

int listedTier(const QString &planId) {
    static const QHash<QString, int> tiers = [] {
        QHash<QString, int> byName;
        for (const Plan &plan : plans())
            if (plan.tier > 0) {
                byName.insert(plan.id, plan.tier);
                // Both the id and the listed name map to the tier, so "quarterly" and "3_MONTHS"
                // both give 3.
                byName.insert(plan.listedName, plan.tier);
            }
        return byName;
    }();
    return tiers.value(planId.toLower(), 0);
}

const Plan &badgeOf(const QString &planId) {
    const Plan *plan = find(planId);
    // The free row is always in the table, so this fallback never dereferences null.
    return plan ? *plan : *find(kFree);
}

} // namespace PlanCatalogue
