/*
 * Turns account fields into the profile's display text. Plan names come through the catalogue's
 * profile names, and expiry dates through a strict ISO 8601 parse with a fallback to the raw text.
 * The device card's visibility is decided from membership and rewards.
 */
#include "profileformat.h"

#include "plancatalogue.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ProfileFormat {

QString formatPlanName(const QString &planId) { return PlanCatalogue::nameOf(planId, &PlanCatalogue::Plan::profileName); }

namespace {
// Date, optional time (blank or T), fractions after a point or comma, zone only after a time.
const QRegularExpression &isoPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,]\d+)?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

std::optional<QDate> calendarDate(const QString &text) {
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Missing time parts capture as empty text and read as 0, so a bare date checks as midnight;
    // an impossible date or time, such as 2026-02-30 or 25:00, fails.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (m.captured(7).isEmpty())
        return date;
    int offsetSeconds = 0;
    if (!m.captured(8).isEmpty()) {
        offsetSeconds = (m.captured(9).toInt() * 60 + m.captured(10).toInt()) * 60;
        if (m.captured(8) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    // The offset is subtracted to reach UTC: 2026-03-05T23:30-02:00 adds 7200 seconds and gives
    // the date 2026-03-06.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds).date();
}
} // namespace

QString formatExpiryDate(const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("N/A");
    const std::optional<QDate> date = calendarDate(text);
    if (!date)
        return text;
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Month 3 indexes months[2], so the example above prints "Mar 6, 2026".
    return QStringLiteral("%1 %2, %3").arg(QLatin1String(months[date->month() - 1])).arg(date->day()).arg(date->year());
}

QString activePlanText(const User &user) {
    if (user.activeMembershipPlan().toLower() == PlanCatalogue::kNewcomerBonus)
        return QStringLiteral("Newcomer Bonus (%1 days)").arg(user.newcomerBonusDays().value_or(0));
    return formatPlanName(user.activeMembershipPlan());
}

QString daysRemainingText(int days) { return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days); }

bool showsDeviceCard(const User &user) {
    // The status compare here is exact, unlike the lower-cased plan check in activePlanText.
    return user.isPremiumMember() || user.rewardedCoins() > 0 ||
           (user.membershipStatus() == QLatin1String("active") && !user.activeMembershipPlan().isEmpty());
}

} // namespace ProfileFormat
