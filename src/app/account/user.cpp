/*
 * Builds User records from loose backend JSON, writes them back in a fixed key order, and turns
 * profile answers into updates. fromJson reads each of the 18 keys through lenient helpers, so
 * missing or mistyped values take defaults. Plan names pass through _standardizePlanName, which
 * maps known aliases onto the canonical ids from PlanCatalogue. updateFrom checks an answer
 * against kFieldKeys and substitutes the record's own toJson value for any wrongly typed field, so
 * passing the result to fromJson keeps what was known. The with... methods copy all fields and
 * change one.
 */
#include "user.h"

#include "app/core/logger.h"
#include "plancatalogue.h"
#include "app/core/jsonfields.h"

#include <QHash>

namespace {
qint64 integer(const QJsonObject &json, const char *key) {
    return JsonFields::lenientInteger(json.value(QLatin1String(key)));
}

// Accepts true, "true" in any case, "1", or a number JsonFields reads as exactly 1; anything else,
// such as "yes", "0" or null, is false.
bool approved(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        const QString t = value.toString();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
    }
    return JsonFields::exactInteger(value) == 1;
}

// All or nothing: one non-string value discards the whole map, so a half-read avatar set is never
// kept; a non-object gives an empty map.
QMap<QString, QString> avatars(const QJsonValue &value) {
    QMap<QString, QString> copy;
    if (!value.isObject())
        return copy;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        copy.insert(it.key(), it.value().toString());
    }
    return copy;
}

// An empty name stays empty, so a member without a plan causes no alias lookup and no log line.
QString plan(const QJsonObject &json, const char *key) {
    const QString name = JsonFields::textAt(json, key);
    return name.isEmpty() ? name : User::_standardizePlanName(name);
}

// What a field's value may be, by the JSON types its parsing reads.
enum class FieldKind {
    Scalar,  // a text or a flag: a string, a number or a boolean
    Integer, // a number or a string
    TextMap, // an object
};

struct FieldKey {
    const char *key;
    FieldKind kind;
};

// Lists the same 18 keys as toJson, with kinds matching how fromJson reads each; updateFrom copies
// only keys listed here.
constexpr FieldKey kFieldKeys[] = {
    {"token", FieldKind::Scalar},
    {"user_id", FieldKind::Integer},
    {"user_email", FieldKind::Scalar},
    {"user_name", FieldKind::Scalar},
    {"user_nicename", FieldKind::Scalar},
    {"user_display_name", FieldKind::Scalar},
    {"first_name", FieldKind::Scalar},
    {"last_name", FieldKind::Scalar},
    {"approved_status", FieldKind::Scalar},
    {"membership_status", FieldKind::Scalar},
    {"active_membership_plan", FieldKind::Scalar},
    {"membership_expiry_date", FieldKind::Scalar},
    {"last_membership_plan", FieldKind::Scalar},
    {"last_membership_expiry_date", FieldKind::Scalar},
    {"rewarded_coins", FieldKind::Integer},
    {"avatar_urls", FieldKind::TextMap},
    {"newcomer_bonus_days", FieldKind::Integer},
    {"newcomer_bonus_grant_date", FieldKind::Scalar},
};

// A value JsonFields counts as absent passes and is copied as it stands, so fromJson then gives
// that field its default.
bool holds(FieldKind kind, const QJsonValue &value) {
    if (JsonFields::isAbsent(value))
        return true;
    switch (kind) {
    case FieldKind::Scalar: return value.isString() || value.isDouble() || value.isBool();
    case FieldKind::Integer: return value.isString() || value.isDouble();
    case FieldKind::TextMap: return value.isObject();
    }
    return false;
}

// Looked up with the lowered and trimmed name, so " One_Week " maps to 1_week.
const QHash<QString, QString> &planAliases() {
    static const QHash<QString, QString> table = {
        {"week", "1_week"}, {"one_week", "1_week"}, {"oneweek", "1_week"}, {"1week", "1_week"},
        {"month", "1_month"}, {"one_month", "1_month"}, {"onemonth", "1_month"}, {"1month", "1_month"},
        {"3month", "3_months"}, {"three_months", "3_months"}, {"threemonths", "3_months"}, {"3_month", "3_months"},
        {"6month", "6_months"}, {"six_months", "6_months"}, {"sixmonths", "6_months"}, {"6_month", "6_months"},
        {"year", "1_year"}, {"one_year", "1_year"}, {"oneyear", "1_year"}, {"1year", "1_year"},
        {"12months", "1_year"}, {"12_months", "1_year"},
        {"two_years", "2_years"}, {"twoyears", "2_years"}, {"2year", "2_years"}, {"24months", "2_years"},
        {"24_months", "2_years"},
    };
    return table;
}
} // namespace

const QStringList &User::canonicalPlanIds() { return PlanCatalogue::canonicalIds(); }

User User::fromJson(const QJsonObject &json) {
    Fields f;
    f.token = JsonFields::textAt(json, "token");
    f.userId = integer(json, "user_id");
    f.userEmail = JsonFields::textAt(json, "user_email");
    f.userName = JsonFields::textAt(json, "user_name");
    f.userNicename = JsonFields::textAt(json, "user_nicename");
    f.userDisplayName = JsonFields::textAt(json, "user_display_name");
    f.firstName = JsonFields::textAt(json, "first_name");
    f.lastName = JsonFields::textAt(json, "last_name");
    f.approvedStatus = approved(json.value(QLatin1String("approved_status")));
    f.membershipStatus = JsonFields::textAt(json, "membership_status");
    // An empty or absent status reads as "inactive", as in the Fields default, so isPremiumMember
    // never sees an empty status.
    if (f.membershipStatus.isEmpty())
        f.membershipStatus = QStringLiteral("inactive");
    f.activeMembershipPlan = plan(json, "active_membership_plan");
    f.membershipExpiryDate = JsonFields::textAt(json, "membership_expiry_date");
    f.lastMembershipPlan = plan(json, "last_membership_plan");
    f.lastMembershipExpiryDate = JsonFields::textAt(json, "last_membership_expiry_date");
    f.rewardedCoins = integer(json, "rewarded_coins");
    f.avatarUrls = avatars(json.value(QLatin1String("avatar_urls")));
    f.newcomerBonusDays = integer(json, "newcomer_bonus_days");
    f.newcomerBonusGrantDate = JsonFields::textAt(json, "newcomer_bonus_grant_date");
    return User(std::move(f));
}

User::Update User::updateFrom(const QJsonObject &answer) const {
    // Supplies the replacement for a mistyped field: an answer with first_name as a list keeps the
    // current first_name and lists that key in kept.
    const QJsonObject own = toJson().toJsonValue().toObject();
    Update update;
    for (const FieldKey &field : kFieldKeys) {
        const QLatin1String key(field.key);
        const auto found = answer.constFind(key);
        // A key the answer lacks is left out of fields altogether rather than filled from this
        // record.
        if (found == answer.constEnd())
            continue;
        if (holds(field.kind, *found)) {
            update.fields.insert(key, *found);
        } else {
            update.fields.insert(key, own.value(key));
            update.kept.append(key);
        }
    }
    return update;
}

OrderedJson User::toJson() const {
    OrderedJson::Object avatarObject;
    // Avatar entries follow QMap's sorted key order, so equal records give identical output.
    for (auto it = _f.avatarUrls.begin(); it != _f.avatarUrls.end(); ++it)
        avatarObject.emplace_back(it.key(), it.value());
    return OrderedJson::object({
        {"token", _f.token},
        {"user_id", _f.userId},
        {"user_email", _f.userEmail},
        {"user_name", _f.userName},
        {"user_nicename", _f.userNicename},
        {"user_display_name", _f.userDisplayName},
        {"first_name", _f.firstName},
        {"last_name", _f.lastName},
        {"approved_status", _f.approvedStatus},
        {"membership_status", _f.membershipStatus},
        {"active_membership_plan", _f.activeMembershipPlan},
        {"membership_expiry_date", _f.membershipExpiryDate},
        {"last_membership_plan", _f.lastMembershipPlan},
        {"last_membership_expiry_date", _f.lastMembershipExpiryDate},
        {"rewarded_coins", _f.rewardedCoins},
        {"avatar_urls", OrderedJson(std::move(avatarObject))},
        {"newcomer_bonus_days", _f.newcomerBonusDays ? OrderedJson(*_f.newcomerBonusDays) : OrderedJson()},
        {"newcomer_bonus_grant_date",
         _f.newcomerBonusGrantDate ? OrderedJson(*_f.newcomerBonusGrantDate) : OrderedJson()},
    });
}

QString User::fullName() const {
    // With both names empty the trimmed join is empty and the display name is used; first name
    // "Ann" with no last name gives "Ann", not "Ann ".
    const QString joined = (_f.firstName + QLatin1Char(' ') + _f.lastName).trimmed();
    return joined.isEmpty() ? _f.userDisplayName : joined;
}

bool User::isPremiumMember() const {
    // The status test ignores case. The plan must already be a canonical id, which fromJson's
    // standardizing arranges for known aliases.
    return _isValidPlanName(_f.activeMembershipPlan) && _f.membershipStatus.toLower() == QLatin1String("active");
}

User User::withRewardedCoins(qint64 coins) const {
    Fields f = _f;
    f.rewardedCoins = coins;
    return User(std::move(f));
}

User User::withToken(const QString &token) const {
    Fields f = _f;
    f.token = token;
    return User(std::move(f));
}

bool User::operator==(const User &o) const {
    // Every field counts, the token included, so records that differ only in token are unequal.
    return _f.token == o._f.token && _f.userId == o._f.userId && _f.userEmail == o._f.userEmail &&
           _f.userName == o._f.userName && _f.userNicename == o._f.userNicename &&
           _f.userDisplayName == o._f.userDisplayName && _f.firstName == o._f.firstName &&
           _f.lastName == o._f.lastName && _f.approvedStatus == o._f.approvedStatus &&
           _f.membershipStatus == o._f.membershipStatus && _f.activeMembershipPlan == o._f.activeMembershipPlan &&
           _f.membershipExpiryDate == o._f.membershipExpiryDate && _f.lastMembershipPlan == o._f.lastMembershipPlan &&
           _f.lastMembershipExpiryDate == o._f.lastMembershipExpiryDate && _f.rewardedCoins == o._f.rewardedCoins &&
           _f.avatarUrls == o._f.avatarUrls && _f.newcomerBonusDays == o._f.newcomerBonusDays &&
           _f.newcomerBonusGrantDate == o._f.newcomerBonusGrantDate;
}

bool User::_isValidPlanName(const QString &plan) { return canonicalPlanIds().contains(plan); }

// A canonical id is returned untouched. Any other name is lowered and trimmed only for the alias
// lookup, and an unknown one comes back exactly as given. For example, "Month" becomes "1_month"
// and is logged, while "Gold" stays "Gold".
QString User::_standardizePlanName(const QString &plan) {
    if (_isValidPlanName(plan))
        return plan;
    const QString standardized = planAliases().value(plan.toLower().trimmed(), plan);
    if (standardized != plan)
        logLine(QStringLiteral("✅ [USER] Plan name standardized: %1 → %2").arg(plan, standardized));
    return standardized;
}
