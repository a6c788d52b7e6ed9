#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Every membership plan the client knows by its id, in one table: which ids are the canonical
// (premium) plans, their order by duration, how the plans screen, the profile and the home
// screen's badge name them. "free" is listed too, as a plan that is none of these. Ids are
// compared without letter case.
namespace PlanCatalogue {

struct Plan {
    QString id;
    bool premium = false; // a canonical, paid plan
    int tier = 0;         // order by duration, 1 (a week) to 6 (two years); 0 outside that order
    QString listedName;   // the plan list's other id for it ("weekly"), if any
    QString plansName;    // the plans screen's name; "" where it shows the id as a label
    QString profileName;  // the profile's two-line name; "" where it shows the id as a label
    QString badgeText;    // the home screen's badge; "F" draws none
    QColor badgeColour;
};

inline const QString kFree = QStringLiteral("free");
inline const QString kNewcomerBonus = QStringLiteral("newcomer_bonus");

// The plan of an id in any letter case, or none.
const Plan *find(const QString &planId);

// The seven canonical ids, in order.
const QStringList &canonicalIds();
// A canonical id in any letter case.
bool isPremiumPlan(const QString &planId);
// A plan that is paid for: any but none and "free".
bool isPaidPlan(const QString &planId);
// The order by duration of a canonical id (1 to 6); 0 for any other id.
int tier(const QString &planId);
// A name of the plan (plansName or profileName), or the id as a label: every "_" a blank,
// upper case ("newcomer_bonus" -> "NEWCOMER BONUS").
QString nameOf(const QString &planId, QString Plan::*name);
// The order of a listed plan: by its canonical id or its listed name, in any letter case;
// 0 for any other id.
int listedTier(const QString &planId);
// The home screen's badge: the plan's, or the free plan's (no badge) for any other id.
const Plan &badgeOf(const QString &planId);

} // namespace PlanCatalogue
