#pragma once

#include "user.h"

#include <QString>

// How the profile screen words the account.
namespace ProfileFormat {

// The membership card's two-line plan name; an unknown id as its label.
QString formatPlanName(const QString &planId);

// "Mar 5, 2026" for an ISO 8601 date or date-time: the written date without a zone, the UTC
// date with one (no conversion to local time). "" gives "N/A"; any other text comes back as is.
QString formatExpiryDate(const QString &text);

// The "Current Plan" value of an active membership (the newcomer bonus counts its days).
QString activePlanText(const User &user);

// "1 day", "n days".
QString daysRemainingText(int days);

// Whether the profile shows the device card for the account.
bool showsDeviceCard(const User &user);

} // namespace ProfileFormat
