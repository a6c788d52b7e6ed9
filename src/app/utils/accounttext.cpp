/*
 * Thin entry points for the views over the plan and profile formatting helpers, the grid layout
 * and the coin-system switch. Each one forwards to a single helper, and the account-based ones
 * first check that the QVariant holds a User.
 */
#include "accounttext.h"

#include "app/models/user.h"
#include "appconstants.h"
#include "plantiers.h"
#include "profileformat.h"

QString AccountText::plansPlanName(const QString &planId) { return PlanTiers::formatPlanName(planId); }

QString AccountText::profilePlanName(const QString &planId) { return ProfileFormat::formatPlanName(planId); }

QString AccountText::formatExpiryDate(const QString &text) { return ProfileFormat::formatExpiryDate(text); }

// An account that does not convert to User gives empty text here, and showsDeviceCard gives false,
// rather than formatting a default User.
QString AccountText::activePlanText(const QVariant &account) {
    return account.canConvert<User>() ? ProfileFormat::activePlanText(account.value<User>()) : QString();
}

bool AccountText::showsDeviceCard(const QVariant &account) {
    return account.canConvert<User>() && ProfileFormat::showsDeviceCard(account.value<User>());
}

QString AccountText::daysRemainingText(int days) { return ProfileFormat::daysRemainingText(days); }

bool AccountText::coinSystemEnabled() { return AppConstants::enableCoinSystem(); }

int AccountText::gridColumns(double gridWidth) { return PlanTiers::gridColumns(gridWidth); }

double AccountText::gridAspectRatio(double gridWidth) { return PlanTiers::gridAspectRatio(gridWidth); }
