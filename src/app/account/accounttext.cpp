/*
 * Passes QML's account-screen questions on to PlanTiers, PlanCatalogue, ProfileFormat and
 * AppConstants. The functions that take an account check first that the QVariant holds a User. If
 * it does not, for example when nothing is signed in, they answer with an empty string or false.
 */
#include "accounttext.h"

#include "user.h"
#include "app/core/appconstants.h"
#include "plancatalogue.h"
#include "plantiers.h"
#include "profileformat.h"

QString AccountText::plansPlanName(const QString &planId) { return PlanTiers::formatPlanName(planId); }

QStringList AccountText::plansPlanNames() {
    QStringList names;
    // Walks the canonical ids in catalogue order and leaves out any plan whose plans-screen name
    // is empty, so the list can be shorter than the id list.
    for (const QString &id : PlanCatalogue::canonicalIds())
        if (const QString name = PlanCatalogue::find(id)->plansName; !name.isEmpty())
            names << name;
    return names;
}

QString AccountText::profilePlanName(const QString &planId) { return ProfileFormat::formatPlanName(planId); }

QVariantMap AccountText::planBadge(const QString &planId) {
    const PlanCatalogue::Plan &plan = PlanCatalogue::badgeOf(planId);
    return {{QStringLiteral("text"), plan.badgeText}, {QStringLiteral("color"), plan.badgeColour}};
}

bool AccountText::isPremiumPlan(const QString &planId) { return PlanCatalogue::isPremiumPlan(planId); }

QString AccountText::formatExpiryDate(const QString &text) { return ProfileFormat::formatExpiryDate(text); }

QString AccountText::activePlanText(const QVariant &account) {
    // A variant that cannot convert to User gives an empty string instead of reaching
    // ProfileFormat.
    return account.canConvert<User>() ? ProfileFormat::activePlanText(account.value<User>()) : QString();
}

bool AccountText::showsDeviceCard(const QVariant &account) {
    // A variant that is not a User shows no device card.
    return account.canConvert<User>() && ProfileFormat::showsDeviceCard(account.value<User>());
}

QString AccountText::daysRemainingText(int days) { return ProfileFormat::daysRemainingText(days); }

bool AccountText::coinSystemEnabled() { return AppConstants::enableCoinSystem(); }

int AccountText::gridColumns(double gridWidth) { return PlanTiers::gridColumns(gridWidth); }

