/*
 * Tests OrderedJson, a JSON value that keeps object keys in insertion order and writes its own
 * text. set on an existing key replaces the value in place, and a new key appends. toJson takes an
 * indent width, 0 for compact output. Strings are escaped so any text round-trips through
 * QJsonDocument, non-finite doubles become null, and fromJsonValue keeps integers apart from
 * doubles.
 */
#include "app/core/orderedjson.h"
#include "support/testing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

class OrderedJsonTest : public QObject {
    Q_OBJECT
private slots:
    // Expected text shows inbounds replaced at its first position and new keys appended unsorted,
    // zeta before alpha; get gives null for an absent key.
    void keysKeepInsertionOrderAndSetReplacesInPlace() {
        OrderedJson doc = OrderedJson::object({{"log", OrderedJson::object({{"level", "warn"}})},
                                               {"inbounds", OrderedJson::array({1, 2})},
                                               {"dns", nullptr}});
        doc.set("inbounds", OrderedJson::array());
        doc.set("zeta", true);
        doc.set("alpha", false);
        QCOMPARE(doc.toJson(0), QByteArray("{\"log\":{\"level\":\"warn\"},\"inbounds\":[],\"dns\":null,\"zeta\":true,\"alpha\":false}"));
        QCOMPARE(doc.get("zeta")->toJsonValue(), QJsonValue(true));
        QCOMPARE(doc.get("missing"), nullptr);
    }

    void indentedOutputIsValidJson() {
        OrderedJson doc = OrderedJson::object({{"b", OrderedJson::array({OrderedJson::object(), "x"})}, {"a", 1}});
        // Indent 2 adds two spaces per level, writes ": " after keys and keeps an empty object as
        // {}.
        QCOMPARE(doc.toJson(2), QByteArray("{\n  \"b\": [\n    {},\n    \"x\"\n  ],\n  \"a\": 1\n}"));
        QCOMPARE(QJsonDocument::fromJson(doc.toJson(2)).object(), doc.toJsonValue().toObject());
    }

    void textIsEscapedAndSurvivesAParser_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quote and backslash") << QString("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("control characters") << QString("\n\t\r\b\f") + QChar(0x01) << QByteArray("\"\\n\\t\\r\\b\\f\\u0001\"");
        QTest::newRow("line separators") << QString(QChar(0x2028)) + QChar(0x2029) << QByteArray("\"\\u2028\\u2029\"");
        // Other non-ASCII text is written as raw UTF-8 bytes, not escaped.
        QTest::newRow("accented") << QString::fromUtf8("Zürich") << QByteArray("\"Z\xc3\xbcrich\"");
        QTest::newRow("emoji outside the basic plane") << QString::fromUtf8("🇩🇪 Frankfurt")
                                                       << QByteArray("\"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa Frankfurt\"");
        // Quotes inside the value are escaped, so the parsed object still has only the one key
        // remark.
        QTest::newRow("injection attempt") << QString("x\",\"outbound\":\"direct") << QByteArray("\"x\\\",\\\"outbound\\\":\\\"direct\"");
    }
    void textIsEscapedAndSurvivesAParser() {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        const OrderedJson doc = OrderedJson::object({{"remark", text}});
        QCOMPARE(doc.toJson(0), "{\"remark\":" + written + "}");
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(doc.toJson(0), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(parsed.object().value("remark").toString(), text);
        QCOMPARE(parsed.object().size(), 1);
    }

    void numbers_data() {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("int") << OrderedJson(443) << QByteArray("443");
        // Beyond 2^53, so it must be written from the integer; a double would not hold this value
        // exactly.
        QTest::newRow("negative int64") << OrderedJson(qint64(-9007199254740993LL)) << QByteArray("-9007199254740993");
        QTest::newRow("fraction") << OrderedJson(0.1) << QByteArray("0.1");
        // Written in its shortest form that reads back, without extra binary digits.
        QTest::newRow("coordinate") << OrderedJson(52.520008) << QByteArray("52.520008");
        // NaN and infinity have no JSON form, so they are written as null.
        QTest::newRow("nan") << OrderedJson(std::nan("")) << QByteArray("null");
        QTest::newRow("infinity") << OrderedJson(std::numeric_limits<double>::infinity()) << QByteArray("null");
    }
    void numbers() {
        QFETCH(OrderedJson, value);
        QFETCH(QByteArray, written);
        QCOMPARE(value.toJson(0), written);
    }

    // 443 comes back equal to an integer OrderedJson and 0.5 equal to a double, and the whole
    // object converts back unchanged.
    void fromJsonValueTellsIntegersFromDoubles() {
        const QJsonObject parsed = QJsonDocument::fromJson("{\"port\":443,\"alter\":1.0,\"ratio\":0.5,\"s\":\"t\",\"n\":null}").object();
        const OrderedJson converted = OrderedJson::fromJsonValue(parsed);
        QCOMPARE(*converted.get("port"), OrderedJson(443));
        QCOMPARE(*converted.get("ratio"), OrderedJson(0.5));
        QVERIFY(converted.get("n")->isNull());
        QCOMPARE(converted.toJsonValue().toObject(), parsed);
    }
};

// Lets OrderedJson serve as a column type in numbers_data.
Q_DECLARE_METATYPE(OrderedJson)
QTEST_GUILESS_MAIN(OrderedJsonTest)
#include "tst_orderedjson.moc"
