/*
 * Table-driven checks of Validators::isDottedIpv4 and Validators::port. By its rows, an address
 * passes only as exactly four ASCII decimal groups from 0 to 255, with no leading zero, sign,
 * blank, prefix length, trailing text or other characters. A port passes only as an int, a whole
 * double or short digit text between 1 and 65535; anything else gives an empty optional.
 */
#include "app/core/validators.h"
#include "support/testing.h"

class ValidatorsTest : public QObject {
    Q_OBJECT
private slots:
    void dottedIpv4_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "203.0.113.7" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("broadcast") << "255.255.255.255" << true;
        QTest::newRow("octet above 255") << "256.1.1.1" << false;
        QTest::newRow("three parts") << "10.0.1" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("empty part") << "1..3.4" << false;
        // The row name notes that Windows reads a leading zero as octal, so "010" would mean 8
        // there.
        QTest::newRow("leading zero (octal on Windows)") << "010.0.0.1" << false;
        QTest::newRow("leading blank") << " 1.2.3.4" << false;
        QTest::newRow("trailing newline") << "1.2.3.4\n" << false;
        QTest::newRow("sign") << "+1.2.3.4" << false;
        QTest::newRow("hex") << "0x7f.0.0.1" << false;
        QTest::newRow("prefix length") << "1.2.3.4/32" << false;
        QTest::newRow("command injection") << "1.2.3.4 & del x" << false;
        QTest::newRow("argument injection") << "1.2.3.4 mask 0.0.0.0" << false;
        // Digits from other scripts are rejected: only ASCII 0 to 9 count.
        QTest::newRow("other digits") << QString::fromUtf8("١.٢.٣.٤") << false;
        QTest::newRow("host name") << "vpn.example.com" << false;
        QTest::newRow("ipv6") << "::1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void dottedIpv4() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Validators::isDottedIpv4(text), valid);
    }

    void port_data() {
        QTest::addColumn<QVariant>("value");
        // 0 can stand for an empty result because value_or(0) is compared and port 0 itself is
        // rejected.
        QTest::addColumn<int>("expected"); // 0: none
        QTest::newRow("int") << QVariant(443) << 443;
        QTest::newRow("lowest") << QVariant(1) << 1;
        QTest::newRow("highest") << QVariant(65535) << 65535;
        QTest::newRow("zero") << QVariant(0) << 0;
        QTest::newRow("too high") << QVariant(65536) << 0;
        QTest::newRow("negative") << QVariant(-443) << 0;
        // 4294967739 is 2^32 + 443, so it would read as 443 if cut to 32 bits; the rejection shows
        // the value is range-checked, not narrowed.
        QTest::newRow("int64 beyond int") << QVariant(qint64(4294967739LL)) << 0;
        QTest::newRow("text") << QVariant("8443") << 8443;
        QTest::newRow("text with blank") << QVariant("443 ") << 0;
        QTest::newRow("text with sign") << QVariant("+443") << 0;
        // "000443" has the value 443 but six characters, and it is rejected, so the text's length
        // is checked as well as its value.
        QTest::newRow("text too long") << QVariant("000443") << 0;
        QTest::newRow("text not a number") << QVariant("https") << 0;
        // JSON numbers arrive as doubles, so a whole 443.0 is accepted, while 443.5 and a bool are
        // not.
        QTest::newRow("whole double from JSON") << QVariant(443.0) << 443;
        QTest::newRow("fractional double") << QVariant(443.5) << 0;
        QTest::newRow("bool") << QVariant(true) << 0;
        QTest::newRow("none") << QVariant() << 0;
    }
    void port() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<int> port = Validators::port(value);
        QCOMPARE(port.value_or(0), expected);
    }
};

QTEST_GUILESS_MAIN(ValidatorsTest)
#include "tst_validators.moc"
