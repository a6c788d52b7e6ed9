/*
 * Pins how MembershipPlan reads API responses and how it handles its own cache form.
 * fromApiResponse is lenient: it formats prices, coerces types, and falls back to default
 * features, a URL built from the id and a sort rank taken from the id. fromJson reads the cache
 * form strictly and throws AppError when a field has the wrong type. toJson writes a fixed key
 * order, so a plan read back from its cache writes the same bytes again.
 */
#include "support/testing.h"

#include "app/account/membershipplan.h"

#include <QJsonDocument>

namespace {
// Malformed or non-object JSON gives an empty object here rather than failing.
QJsonObject parse(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }
} // namespace

class MembershipPlanTest : public QObject {
    Q_OBJECT
private slots:
    // Empty input gives $0.00. A bare number gets a dollar sign and two decimals, and a leading
    // currency word is dropped. A currency symbol already present, literal or as a decoded entity,
    // is kept with the number as written. A string that is not one number is prefixed with $ and
    // otherwise left alone.
    void priceFormatting_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "$0.00";
        QTest::newRow("one decimal") << "9.9" << "$9.90";
        QTest::newRow("currency word") << "USD 12" << "$12.00";
        QTest::newRow("dollar entity") << "&#36;4.99" << "$4.99";
        QTest::newRow("named dollar entity") << "&dollar;3" << "$3";
        QTest::newRow("euro entity") << "&euro;7" << QString::fromUtf8("€7");
        QTest::newRow("pound entity") << "&#163;2.50" << QString::fromUtf8("£2.50");
        QTest::newRow("euro kept") << QString::fromUtf8("€5") << QString::fromUtf8("€5");
        // Only a point counts as the decimal mark: the comma is dropped, so 9,99 reads as 999 and
        // becomes $999.00.
        QTest::newRow("decimal comma") << "9,99" << "$999.00";
        // Rounding to two places carries into the units: 4.999 becomes $5.00.
        QTest::newRow("rounded") << "4.999" << "$5.00";
        QTest::newRow("no digits") << "free" << "$free";
        QTest::newRow("two points") << "1.2.3" << "$1.2.3";
        QTest::newRow("amp entity") << "a&amp;b" << "$a&b";
    }
    void priceFormatting() {
        QFETCH(QString, price);
        QFETCH(QString, expected);
        QCOMPARE(MembershipPlan::_formatPrice(price), expected);
    }

    // A missing or null sort_order gives 0, and a number or numeric text is taken as it is.
    // Anything else falls back to a rank looked up from the id without regard to case, with 99 for
    // an unknown id. The fraction and 1e300 rows give values that match no reading of the number,
    // so they too come from the id.
    void sortOrder_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QByteArray(R"({"id":"6_months"})") << 0;
        QTest::newRow("null") << QByteArray(R"({"id":"6_months","sort_order":null})") << 0;
        QTest::newRow("text") << QByteArray(R"({"id":"6_months","sort_order":"3"})") << 3;
        QTest::newRow("number") << QByteArray(R"({"id":"6_months","sort_order":2})") << 2;
        QTest::newRow("word, known id") << QByteArray(R"({"id":"6_months","sort_order":"x"})") << 4;
        QTest::newRow("word, id in capitals") << QByteArray(R"({"id":"ANNUAL","sort_order":"x"})") << 5;
        QTest::newRow("word, unknown id") << QByteArray(R"({"id":"lifetime","sort_order":"x"})") << 99;
        QTest::newRow("fraction") << QByteArray(R"({"id":"1_week","sort_order":2.5})") << 1;
        QTest::newRow("far beyond an integer") << QByteArray(R"({"id":"biennial","sort_order":1e300})") << 6;
    }
    void sortOrder() {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QCOMPARE(MembershipPlan::fromApiResponse(parse(json)).sortOrder(), expected);
    }

    // A response with only id, name and price has no original price, the five default features,
    // and is not popular. Its website URL is built from the id with underscores turned into
    // hyphens (1_month gives /product/1-month). Its sort order is 0, and it still counts as valid.
    void minimalApiPlanTakesDefaults() {
        const auto plan = MembershipPlan::fromApiResponse(parse(R"({"id":"1_month","name":"Monthly","price":"4.99"})"));
        QCOMPARE(plan.price(), QStringLiteral("$4.99"));
        QVERIFY(!plan.originalPrice());
        QCOMPARE(plan.features(), MembershipPlan::_getDefaultFeatures());
        QCOMPARE(plan.features().size(), 5);
        QVERIFY(!plan.isPopular());
        QCOMPARE(plan.websiteUrl(), QStringLiteral("/product/1-month"));
        QCOMPARE(plan.sortOrder(), 0);
        QVERIFY(plan.isValid());
    }

    // Numeric prices are formatted like text ones, and a number in features becomes its text.
    // is_popular needs a real true: the string "true" leaves it false. product_url is preferred
    // over website_url, which is used only when it is given alone. An empty original_price counts
    // as none.
    void apiFieldsReadAsTheBackendSendsThem() {
        const auto plan = MembershipPlan::fromApiResponse(parse(R"({"id":"x","price":5,"original_price":12,
            "features":["A",5],"is_popular":"true","product_url":"/p","website_url":"/w"})"));
        QCOMPARE(plan.price(), QStringLiteral("$5.00"));
        QCOMPARE(plan.originalPrice(), std::optional<QString>(QStringLiteral("$12.00")));
        QCOMPARE(plan.features(), (QStringList{"A", "5"}));
        QVERIFY(!plan.isPopular());
        QCOMPARE(plan.websiteUrl(), QStringLiteral("/p"));
        QVERIFY(!MembershipPlan::fromApiResponse(parse(R"({"original_price":""})")).originalPrice());
        QCOMPARE(MembershipPlan::fromApiResponse(parse(R"({"website_url":"/w"})")).websiteUrl(), QStringLiteral("/w"));
    }

    // The cache holds the formatted prices ($39 from &dollar;39, $59.00 from 59) under camelCase
    // keys. Reading that back with fromJson and writing it again must give exactly the same bytes.
    void cacheFormRoundTripsInOrder() {
        const auto plan = MembershipPlan::fromApiResponse(parse(R"({"id":"1_year","name":"Yearly","duration":"12 months",
            "price":"&dollar;39","original_price":"59","features":["A"],"is_popular":true,"sort_order":5})"));
        const QByteArray cached = plan.toJson().toJson(0);
        QCOMPARE(cached, QByteArray(R"({"id":"1_year","name":"Yearly","duration":"12 months","price":"$39","originalPrice":"$59.00","features":["A"],"isPopular":true,"websiteUrl":"/product/1-year","sortOrder":5})"));
        const auto back = MembershipPlan::fromJson(QJsonDocument::fromJson(cached).object());
        QCOMPARE(back.toJson().toJson(0), cached);
    }

    // Each cache field has one JSON type. A text sortOrder or isPopular, a numeric price or a
    // non-text feature makes fromJson throw instead of coercing the value as fromApiResponse does.
    void cacheWithWrongTypesCannotBeRead_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("sortOrder text") << QByteArray(R"({"sortOrder":"2"})");
        QTest::newRow("price number") << QByteArray(R"({"price":4.99})");
        QTest::newRow("feature number") << QByteArray(R"({"features":["a",1]})");
        QTest::newRow("isPopular text") << QByteArray(R"({"isPopular":"true"})");
    }
    void cacheWithWrongTypesCannotBeRead() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(AppError, MembershipPlan::fromJson(parse(json)));
    }

    // The two plans differ only in features, yet they compare equal and hash alike, so features
    // take no part in identity.
    void identityIsIdNameAndPrice() {
        const auto a = MembershipPlan::fromApiResponse(parse(R"({"id":"1","name":"n","price":"1","features":["a"]})"));
        const auto b = MembershipPlan::fromApiResponse(parse(R"({"id":"1","name":"n","price":"1","features":["b"]})"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(a.toString(), QStringLiteral("MembershipPlan(id: 1, name: n, price: $1.00, isPopular: false)"));
    }
};

QTEST_GUILESS_MAIN(MembershipPlanTest)
#include "tst_membershipplan.moc"
