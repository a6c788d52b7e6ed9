/*
 * Table-driven checks of DeviceList's pure helpers: the text for a connection's duration, the
 * device-limit sentence and the at-limit test, and reading a JSON device entry from the server
 * into a variant map for the view. Each _data slot lists the inputs and expected outputs, and the
 * slot of the same name without the suffix fetches them row by row and compares.
 */
#include "support/testing.h"

#include "app/account/devicelist.h"

#include <QJsonDocument>

class DeviceListTest : public QObject {
    Q_OBJECT
private slots:
    void duration_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Below 60 seconds the text is in whole seconds, and 0 still gives "0s".
        QTest::newRow("0") << qint64(0) << "0s";
        QTest::newRow("45") << qint64(45) << "45s";
        QTest::newRow("59") << qint64(59) << "59s";
        QTest::newRow("60") << qint64(60) << "1m";
        // 3599 s gives 59 minutes; the remaining 59 seconds are dropped, not rounded.
        QTest::newRow("3599") << qint64(3599) << "59m";
        // From one hour on, minutes are always shown, even when they are 0.
        QTest::newRow("3600") << qint64(3600) << "1h 0m";
        QTest::newRow("3725") << qint64(3725) << "1h 2m";
        // 172861 s is 48 whole hours with 61 s left, shown as "1m"; hours are never turned into
        // days.
        QTest::newRow("two days") << qint64(2 * 86400 + 61) << "48h 1m";
    }
    void duration() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(DeviceList::durationText(seconds), text);
    }

    void limit_data() {
        QTest::addColumn<int>("maxDevices");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("atLimit");
        // "device" stays singular for limits 0 and 1 and becomes "devices" from 2 on.
        QTest::newRow("limit 0") << 0 << 0 << "You can connect up to 0 device simultaneously" << true;
        QTest::newRow("limit 1, free") << 1 << 0 << "You can connect up to 1 device simultaneously" << false;
        QTest::newRow("limit 2, one") << 2 << 1 << "You can connect up to 2 devices simultaneously" << false;
        QTest::newRow("limit 2, two") << 2 << 2 << "You can connect up to 2 devices simultaneously" << true;
        // At limit when the count is at or above the maximum, so a limit of 0 is always reached
        // and a count of 3 against 1 counts as at the limit.
        QTest::newRow("over the limit") << 1 << 3 << "You can connect up to 1 device simultaneously" << true;
    }
    void limit() {
        QFETCH(int, maxDevices);
        QFETCH(int, count);
        QFETCH(QString, line);
        QFETCH(bool, atLimit);
        QCOMPARE(DeviceList::limitLine(maxDevices), line);
        QCOMPARE(DeviceList::isAtLimit(count, maxDevices), atLimit);
    }

    void entry_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<bool>("current");
        // The platform is matched regardless of case: "WINDOWS" gives the "windows" icon.
        QTest::newRow("full") << QByteArray(R"({"id":7,"device_name":"Desk","platform":"WINDOWS","server_name":"Frankfurt","duration_seconds":3725,"is_current":true})")
                              << "Desk" << "windows" << "Frankfurt" << "1h 2m" << QVariant(qint64(7)) << true;
        // Missing fields fall back to placeholder texts, the generic icon and "0s", with no id and
        // not current.
        QTest::newRow("missing values") << QByteArray(R"({})") << "Unknown Device" << "generic" << "Unknown Server"
                                        << "0s" << QVariant() << false;
        // "Android" maps to the phone icon; is_current counts only as a JSON boolean, so the
        // string "true" reads as false.
        QTest::newRow("phone, current as text") << QByteArray(R"({"id":8,"platform":"Android","is_current":"true"})")
                                                << "Unknown Device" << "phone" << "Unknown Server" << "0s"
                                                << QVariant(qint64(8)) << false;
        // An id given as a string is dropped rather than converted, while "macOS" maps to "macos".
        QTest::newRow("id not an integer") << QByteArray(R"({"id":"8","platform":"macOS"})") << "Unknown Device"
                                           << "macos" << "Unknown Server" << "0s" << QVariant() << false;
        // A fractional id is dropped too, and "linux" falls back to the generic icon.
        QTest::newRow("fractional id") << QByteArray(R"({"id":8.5,"platform":"linux"})") << "Unknown Device"
                                       << "generic" << "Unknown Server" << "0s" << QVariant() << false;
    }
    void entry() {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(QString, server);
        QFETCH(QString, duration);
        QFETCH(QVariant, id);
        QFETCH(bool, current);
        // The parsed JSON object goes through read(), and the map from toVariant() carries the
        // keys the view reads.
        const QVariantMap row = DeviceList::read(QJsonDocument::fromJson(json).object()).toVariant();
        QCOMPARE(row.value("deviceName").toString(), name);
        QCOMPARE(row.value("platformIcon").toString(), icon);
        QCOMPARE(row.value("serverName").toString(), server);
        QCOMPARE(row.value("durationText").toString(), duration);
        // Compared as QVariant, so a valid id must be a qint64; a missing or rejected id is an
        // invalid QVariant.
        QCOMPARE(row.value("id"), id);
        QCOMPARE(row.value("isCurrent").toBool(), current);
    }
};

QTEST_GUILESS_MAIN(DeviceListTest)
#include "tst_devicelist.moc"
