#pragma once

#include "membershipplan.h"

#include <QList>
#include <QString>

// Which plans count as an upgrade for an account, how the plans screen names the account's
// plan, and the plans grid's shape by the width it lays out in.
namespace PlanTiers {

// Tier of the account's active plan (the six canonical ids, lower-cased); 0 for any other id.
int planOrder(const QString &activePlanId);
// Tier of a listed plan by its id, aliases included; 0 (logged) for an unknown id.
int planOrderFromId(const QString &planId);

// The plans screen's name of the account's plan (an unknown id as its label).
QString formatPlanName(const QString &planId);

// What the filter knows of the account.
struct Account {
    bool signedIn = false;
    bool active = false; // a membership that is not expired
    QString activePlan;
};

// The plans the screen shows: all of them unless the account is active, then only those of
// a strictly higher tier, in list order. Logs its reasoning.
QList<MembershipPlan> filteredPlans(const QList<MembershipPlan> &plans, const Account &account);

// The card of the account's own plan: the exact id, an "active" status in any case, not expired.
bool isCurrentPlan(const QString &planId, const QString &activePlan, const QString &membershipStatus, bool expired);

// The grid's columns by the window's width; each card is as tall as its content.
int gridColumns(double gridWidth);

} // namespace PlanTiers
