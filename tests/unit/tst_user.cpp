/*
 * Checks User::fromJson on loosely typed JSON, the stored form written by toJson, and the copy
 * made by withRewardedCoins. userProperty reads any property through User's static meta-object
 * with readOnGadget, so the data-driven test can name a field by its property name and compare
 * both its text and its meta type. parse turns a JSON literal into an object; QJsonDocument gives
 * an empty object when the text is not a JSON object. The other tests build users from such
 * literals or from User::Fields and check defaults, the avatar map, the log line for a
 * standardized plan, and round trips through the stored form.
 */
#include "support/testing.h"

#include "app/core/logger.h"
#include "app/account/user.h"

#include <QJsonDocument>
#include <QMetaProperty>

namespace {
QJsonObject parse(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// The meta-object is found statically, so no QObject instance is needed; readOnGadget reads
// straight from the User value.
QVariant userProperty(const User &user, const char *name) {
    const QMetaObject &meta = User::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    // qFatal stops the whole run, so a misspelled field column fails loudly instead of comparing
    // an invalid QVariant.
    if (index < 0)
        qFatal("no property %s", name);
    return meta.property(index).readOnGadget(&user);
}
} // namespace

class UserTest : public QObject {
    Q_OBJECT
private slots:
    // Worked cases: "4x" or an object gives 0; fractions truncate toward zero (75.9 to 75, -3.7 to
    // -3); any number outside qint64 gives 0, including 9223372036854775808, one past its largest
    // value. Approval is true only for "TRUE", "1" or the number 1, so 2, 1.5 and "yes" are false.
    // An empty or null status becomes "inactive", while other text keeps its case.
    void fromJsonReadsFieldsTolerantly_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("id as text") << QByteArray(R"({"user_id":"42"})") << QByteArray("userId") << QVariant(qint64(42));
        QTest::newRow("id as bad text") << QByteArray(R"({"user_id":"4x"})") << QByteArray("userId") << QVariant(qint64(0));
        QTest::newRow("id as integer") << QByteArray(R"({"user_id":7})") << QByteArray("userId") << QVariant(qint64(7));
        QTest::newRow("id as object") << QByteArray(R"({"user_id":{}})") << QByteArray("userId") << QVariant(qint64(0));
        QTest::newRow("coins fraction truncated") << QByteArray(R"({"rewarded_coins":75.9})") << QByteArray("rewardedCoins") << QVariant(qint64(75));
        QTest::newRow("coins negative fraction") << QByteArray(R"({"rewarded_coins":-3.7})") << QByteArray("rewardedCoins") << QVariant(qint64(-3));
        QTest::newRow("coins boolean") << QByteArray(R"({"rewarded_coins":true})") << QByteArray("rewardedCoins") << QVariant(qint64(0));
        QTest::newRow("coins far beyond an integer") << QByteArray(R"({"rewarded_coins":1e300})") << QByteArray("rewardedCoins") << QVariant(qint64(0));
        QTest::newRow("coins just beyond an integer") << QByteArray(R"({"rewarded_coins":9223372036854775808})") << QByteArray("rewardedCoins") << QVariant(qint64(0));
        QTest::newRow("coins negative beyond") << QByteArray(R"({"rewarded_coins":-1e19})") << QByteArray("rewardedCoins") << QVariant(qint64(0));
        QTest::newRow("approved TRUE text") << QByteArray(R"({"approved_status":"TRUE"})") << QByteArray("approvedStatus") << QVariant(true);
        QTest::newRow("approved 1 text") << QByteArray(R"({"approved_status":"1"})") << QByteArray("approvedStatus") << QVariant(true);
        QTest::newRow("approved yes text") << QByteArray(R"({"approved_status":"yes"})") << QByteArray("approvedStatus") << QVariant(false);
        QTest::newRow("approved 1") << QByteArray(R"({"approved_status":1})") << QByteArray("approvedStatus") << QVariant(true);
        QTest::newRow("approved 2") << QByteArray(R"({"approved_status":2})") << QByteArray("approvedStatus") << QVariant(false);
        QTest::newRow("approved 1.5") << QByteArray(R"({"approved_status":1.5})") << QByteArray("approvedStatus") << QVariant(false);
        QTest::newRow("approved false") << QByteArray(R"({"approved_status":false})") << QByteArray("approvedStatus") << QVariant(false);
        QTest::newRow("status empty") << QByteArray(R"({"membership_status":""})") << QByteArray("membershipStatus") << QVariant(QStringLiteral("inactive"));
        QTest::newRow("status null") << QByteArray(R"({"membership_status":null})") << QByteArray("membershipStatus") << QVariant(QStringLiteral("inactive"));
        QTest::newRow("status case kept") << QByteArray(R"({"membership_status":"Active"})") << QByteArray("membershipStatus") << QVariant(QStringLiteral("Active"));
        QTest::newRow("name as number") << QByteArray(R"({"user_name":12})") << QByteArray("userName") << QVariant(QStringLiteral("12"));
        QTest::newRow("name as boolean") << QByteArray(R"({"first_name":true})") << QByteArray("firstName") << QVariant(QStringLiteral("true"));
        QTest::newRow("expiry as fraction") << QByteArray(R"({"membership_expiry_date":2.5})") << QByteArray("membershipExpiryDate") << QVariant(QStringLiteral("2.5"));
        // Plan aliases are trimmed and matched in any case, so " 12_Months " becomes "1_year". A
        // canonical name in another case or with a blank passes unchanged, as "1_WEEK" and "
        // 1_week" show.
        QTest::newRow("plan alias") << QByteArray(R"({"active_membership_plan":"one_month"})") << QByteArray("activeMembershipPlan") << QVariant(QStringLiteral("1_month"));
        QTest::newRow("plan alias any case, blanks") << QByteArray(R"({"active_membership_plan":" 12_Months "})") << QByteArray("activeMembershipPlan") << QVariant(QStringLiteral("1_year"));
        QTest::newRow("plan alias Week") << QByteArray(R"({"last_membership_plan":"Week"})") << QByteArray("lastMembershipPlan") << QVariant(QStringLiteral("1_week"));
        QTest::newRow("canonical kept") << QByteArray(R"({"active_membership_plan":"2_years"})") << QByteArray("activeMembershipPlan") << QVariant(QStringLiteral("2_years"));
        QTest::newRow("canonical other case passes") << QByteArray(R"({"active_membership_plan":"1_WEEK"})") << QByteArray("activeMembershipPlan") << QVariant(QStringLiteral("1_WEEK"));
        QTest::newRow("canonical with blank passes") << QByteArray(R"({"active_membership_plan":" 1_week"})") << QByteArray("activeMembershipPlan") << QVariant(QStringLiteral(" 1_week"));
        QTest::newRow("free passes") << QByteArray(R"({"active_membership_plan":"free"})") << QByteArray("activeMembershipPlan") << QVariant(QStringLiteral("free"));
        // "1_Month" is kept as it is and not read as a plan, so an active status alone does not
        // make a premium member. "month" standardizes and "ACTIVE" matches in any case, so the
        // next row is premium.
        QTest::newRow("1_Month passes, not premium") << QByteArray(R"({"active_membership_plan":"1_Month","membership_status":"active"})") << QByteArray("isPremiumMember") << QVariant(false);
        QTest::newRow("premium") << QByteArray(R"({"active_membership_plan":"month","membership_status":"ACTIVE"})") << QByteArray("isPremiumMember") << QVariant(true);
        // The full name trims each part and joins them with one space, drops an empty last name,
        // and falls back to user_display_name when both parts are absent.
        QTest::newRow("full name") << QByteArray(R"({"first_name":" Ada","last_name":"Lovelace "})") << QByteArray("fullName") << QVariant(QStringLiteral("Ada Lovelace"));
        QTest::newRow("full name first only") << QByteArray(R"({"first_name":"Ada","last_name":""})") << QByteArray("fullName") << QVariant(QStringLiteral("Ada"));
        QTest::newRow("full name falls back") << QByteArray(R"({"user_display_name":"ada99"})") << QByteArray("fullName") << QVariant(QStringLiteral("ada99"));
    }
    void fromJsonReadsFieldsTolerantly() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, field);
        QFETCH(QVariant, expected);
        const User user = User::fromJson(QJsonDocument::fromJson(json).object());
        const QVariant actual = userProperty(user, field.constData());
        // Text and meta type are both compared, so an int 0 where qint64 0 is expected, or the
        // string "42" where a number is expected, fails even though the text matches.
        QCOMPARE(actual.toString(), expected.toString());
        QCOMPARE(actual.metaType(), expected.metaType());
    }

    void emptyObjectGivesDefaults() {
        const User user = User::fromJson(QJsonObject());
        QCOMPARE(user.token(), QString());
        QCOMPARE(user.userId(), 0);
        QCOMPARE(user.membershipStatus(), QStringLiteral("inactive"));
        QVERIFY(!user.approvedStatus());
        QVERIFY(user.avatarUrls().isEmpty());
        // Absent bonus fields read as engaged optionals holding 0 and an empty string, not as
        // empty optionals.
        QCOMPARE(user.newcomerBonusDays(), std::optional<qint64>(0));
        QCOMPARE(user.newcomerBonusGrantDate(), std::optional<QString>(QString()));
    }

    // The map is kept only when it is an object whose values are all strings: a single number
    // among them, or an array in place of the object, leaves it empty.
    void avatarUrlsAreCopiedOnlyWhenAllTexts() {
        QCOMPARE(User::fromJson(parse(R"({"avatar_urls":{"24":"a","48":"b"}})")).avatarUrls().size(), 2);
        QVERIFY(User::fromJson(parse(R"({"avatar_urls":{"24":"a","48":5}})")).avatarUrls().isEmpty());
        QVERIFY(User::fromJson(parse(R"({"avatar_urls":["a"]})")).avatarUrls().isEmpty());
    }

    // Only the active plan's alias "one_month" is rewritten; "1_month" is already canonical, so
    // exactly one standardization line appears.
    void standardizingAPlanIsLogged() {
        LogCapture log;
        User::fromJson(parse(R"({"active_membership_plan":"one_month","last_membership_plan":"1_month"})"));
        QCOMPARE(log.lines().filter(QStringLiteral("Plan name standardized")),
                 QStringList{QStringLiteral("✅ [USER] Plan name standardized: one_month → 1_month")});
    }

    // The stored form writes keys in a fixed order. user_nicename appears as an empty string
    // although the input had none, and the tail ends with the coins, avatars and bonus fields.
    // Reading it back gives a User equal to the first.
    void storedFormRoundTripsInFieldOrder() {
        const User user = User::fromJson(parse(R"({"token":"t","user_id":3,"user_email":"a@b.c","user_name":"ada",
            "approved_status":true,"membership_status":"active","active_membership_plan":"1_year",
            "membership_expiry_date":"2027-01-01","rewarded_coins":80,"avatar_urls":{"96":"cdn.example/a.png"},
            "newcomer_bonus_days":3,"newcomer_bonus_grant_date":"2026-01-01"})"));
        const QByteArray stored = user.toJson().toJson(0);
        QVERIFY(stored.startsWith(R"({"token":"t","user_id":3,"user_email":"a@b.c","user_name":"ada","user_nicename":"")"));
        QVERIFY(stored.endsWith(R"(,"rewarded_coins":80,"avatar_urls":{"96":"cdn.example/a.png"},"newcomer_bonus_days":3,"newcomer_bonus_grant_date":"2026-01-01"})"));
        QCOMPARE(User::fromJson(QJsonDocument::fromJson(stored).object()), user);
    }

    // Reset optionals are written as JSON null, and reading null back gives the same 0 and empty
    // string that an absent field gives.
    void storedNullBonusComesBackAsDefaults() {
        User::Fields fields;
        fields.newcomerBonusDays.reset();
        fields.newcomerBonusGrantDate.reset();
        const QByteArray stored = User(fields).toJson().toJson(0);
        QVERIFY(stored.contains(R"(,"newcomer_bonus_days":null,"newcomer_bonus_grant_date":null)"));
        const User back = User::fromJson(QJsonDocument::fromJson(stored).object());
        QCOMPARE(back.newcomerBonusDays(), std::optional<qint64>(0));
        QCOMPARE(back.newcomerBonusGrantDate(), std::optional<QString>(QString()));
    }

    // Putting the 50 coins back gives a User equal to the original, so withRewardedCoins changed
    // only the coin count.
    void coinCopyKeepsEveryOtherField() {
        const User user = User::fromJson(parse(R"({"token":"t","user_id":3,"rewarded_coins":50,"first_name":"A"})"));
        const User spent = user.withRewardedCoins(0);
        QCOMPARE(spent.rewardedCoins(), 0);
        QCOMPARE(spent.withRewardedCoins(50), user);
    }
};

QTEST_GUILESS_MAIN(UserTest)
#include "tst_user.moc"
