/*
 * Tests the configuration store that is read from .env-style text. Until a load succeeds, every
 * getter throws AppError. loadFromText and load parse KEY=VALUE lines: absent keys take defaults,
 * flags are true only for the exact text true, and the two interval settings fall back or are
 * clamped when read. init resets the store before each test, so one test's load never carries into
 * the next. The timeout table, the admin-endpoint match and the shared constants need no load at
 * all.
 */
#include "app/core/appconstants.h"
#include "app/utils/platformutils.h"
#include "app/core/logger.h"
#include "support/testing.h"

#include <QTemporaryDir>

using std::chrono::seconds;

class AppConstantsTest : public QObject {
    Q_OBJECT
private slots:
    // resetForTests puts the store back to unloaded, which membersBeforeLoadingAreAnError depends
    // on; without it a previous test's load would still be in place.
    void init() { AppConstants::resetForTests(); }

    void membersBeforeLoadingAreAnError() {
        QVERIFY(!AppConstants::isLoaded());
        // While the store is unloaded, each read throws AppError rather than returning a default
        // value.
        QVERIFY_THROWS_EXCEPTION(AppError, AppConstants::baseUrl());
        QVERIFY_THROWS_EXCEPTION(AppError, AppConstants::adminPassword());
        QVERIFY_THROWS_EXCEPTION(AppError, AppConstants::enableCoinSystem());
    }

    void missingKeysTakeTheirDefaults() {
        // A text naming only an unknown key still marks the store loaded. Each known key then
        // reads its default: empty strings, 20 hours, 30 minutes and false for all four flags.
        AppConstants::loadFromText("UNRELATED=1\n");
        QVERIFY(AppConstants::isLoaded());
        QCOMPARE(AppConstants::baseUrl(), QString());
        QCOMPARE(AppConstants::adminUsername(), QString());
        QCOMPARE(AppConstants::adminPassword(), QString());
        QCOMPARE(AppConstants::adminTokenRefreshHours(), 20);
        QCOMPARE(AppConstants::serverFetchIntervalMinutes(), 30);
        QCOMPARE(AppConstants::ipifyUrl(), QString());
        QCOMPARE(AppConstants::geoipUrl(), QString());
        QVERIFY(!AppConstants::enableCoinSystem());
        QVERIFY(!AppConstants::enableAdsBasedVpnAccess());
        QVERIFY(!AppConstants::enableFreeVpnSessions());
        QVERIFY(!AppConstants::enableRewardedAds());
    }

    // The shipped example leaves out what the client appends to the lookup addresses itself.
    void theExampleLookupAddressesCarryNoSuffix() {
        // HALVO_SOURCE_DIR is joined to the literal at compile time, so this opens the example
        // file in the source tree itself.
        QFile example(QStringLiteral(HALVO_SOURCE_DIR "/assets/.env.example"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        AppConstants::loadFromText(example.readAll());
        QVERIFY(!AppConstants::ipifyUrl().isEmpty());
        QVERIFY(!AppConstants::ipifyUrl().contains(QLatin1Char('?')));
        QVERIFY(!AppConstants::geoipUrl().isEmpty());
        QVERIFY(!AppConstants::geoipUrl().contains(QStringLiteral("json")));
    }

    void textsAreReadAsWrittenAndLineEndingsDoNotMatter_data() {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CRLF") << QByteArray("\r\n");
    }
    void textsAreReadAsWrittenAndLineEndingsDoNotMatter() {
        QFETCH(QByteArray, separator);
        // This text checks several parsing rules at once. The '#' line and the empty line are
        // skipped. Only the first '=' splits key from value, so ADMIN_PASSWORD keeps "p=ss word"
        // with its inner '=' and space. The '?' and ':' inside BASE_URL stay as written. The
        // trailing separator leaves one last empty line. In the CRLF row, every value would end in
        // '\r' unless the parser drops it.
        const QByteArray text = QByteArrayList{"# comment", "BASE_URL=http://127.0.0.1:8080/api?x=1",
                                               "ADMIN_USERNAME=svc", "ADMIN_PASSWORD=p=ss word",
                                               "", "IPIFY_URL=http://127.0.0.1:8080/ip",
                                               "GEOIP_URL=http://127.0.0.1:8080/geo",
                                               "ENABLE_COIN_SYSTEM=true", "SERVER_FETCH_INTERVAL_MINUTES=45",
                                               "ENABLE_REWARDED_ADS=true"}
                                    .join(separator) + separator;
        AppConstants::loadFromText(text);
        QCOMPARE(AppConstants::baseUrl(), QStringLiteral("http://127.0.0.1:8080/api?x=1"));
        QCOMPARE(AppConstants::adminUsername(), QStringLiteral("svc"));
        QCOMPARE(AppConstants::adminPassword(), QStringLiteral("p=ss word"));
        QCOMPARE(AppConstants::ipifyUrl(), QStringLiteral("http://127.0.0.1:8080/ip"));
        QCOMPARE(AppConstants::geoipUrl(), QStringLiteral("http://127.0.0.1:8080/geo"));
        QVERIFY(AppConstants::enableCoinSystem());
        QVERIFY(AppConstants::enableRewardedAds());
        QCOMPARE(AppConstants::serverFetchIntervalMinutes(), 45);
    }

    void flagsAreTrueOnlyForExactlyTrue_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("True") << QByteArray("True") << false;
        QTest::newRow("TRUE") << QByteArray("TRUE") << false;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("false") << QByteArray("false") << false;
    }
    void flagsAreTrueOnlyForExactlyTrue() {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        // Every line ends in \r\n, so the row's text is compared only once the carriage return is
        // dropped. "True" still reads false because the match is case-sensitive.
        AppConstants::loadFromText("ENABLE_COIN_SYSTEM=" + value + "\r\nENABLE_ADS_BASED_VPN_ACCESS=" + value +
                                   "\r\nENABLE_FREE_VPN_SESSIONS=" + value + "\r\nENABLE_REWARDED_ADS=" + value + "\r\n");
        QCOMPARE(AppConstants::enableCoinSystem(), expected);
        QCOMPARE(AppConstants::enableAdsBasedVpnAccess(), expected);
        QCOMPARE(AppConstants::enableFreeVpnSessions(), expected);
        QCOMPARE(AppConstants::enableRewardedAds(), expected);
    }

    void intervalsFallBackOrAreClamped_data() {
        QTest::addColumn<QByteArray>("hours");
        QTest::addColumn<QByteArray>("minutes");
        QTest::addColumn<int>("expectedHours");
        QTest::addColumn<int>("expectedMinutes");
        QTest::addColumn<bool>("clampLogged");
        // Text that is not wholly a number (abc, empty, 12h, "5 min") falls back to the defaults
        // 20 and 30 with no warning. Numbers below 1 are raised to 1, and numbers past the timer
        // limit are lowered to it; both of those log the warning.
        QTest::newRow("numbers") << QByteArray("6") << QByteArray("15") << 6 << 15 << false;
        QTest::newRow("letters and empty") << QByteArray("abc") << QByteArray("") << 20 << 30 << false;
        QTest::newRow("number with text") << QByteArray("12h") << QByteArray("5 min") << 20 << 30 << false;
        QTest::newRow("zero") << QByteArray("0") << QByteArray("0") << 1 << 1 << true;
        QTest::newRow("negative") << QByteArray("-3") << QByteArray("-10") << 1 << 1 << true;
        // A timer counts 32-bit milliseconds: 596 h and 35791 min are the largest that fit.
        QTest::newRow("largest that fit") << QByteArray("596") << QByteArray("35791") << 596 << 35791 << false;
        // 597 h is 2,149,200,000 ms and 35792 min is 2,147,520,000 ms, both above 2,147,483,647.
        // By contrast, 596 h is 2,145,600,000 ms and 35791 min is 2,147,460,000 ms, so both still
        // fit.
        QTest::newRow("too large for a timer") << QByteArray("597") << QByteArray("35792") << 596 << 35791 << true;
        // The hours text overflows 64 bits, so it fails to parse and takes the default 20 like any
        // other non-number. The minutes text does parse and is clamped to 35791, and that clamp is
        // what produces the expected warning.
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999") << QByteArray("99999999999") << 20
                                        << 35791 << true;
    }
    void intervalsFallBackOrAreClamped() {
        QFETCH(QByteArray, hours);
        QFETCH(QByteArray, minutes);
        QFETCH(int, expectedHours);
        QFETCH(int, expectedMinutes);
        QFETCH(bool, clampLogged);
        // The minutes line has no trailing newline, so the last line must also be read without
        // one.
        AppConstants::loadFromText("ADMIN_TOKEN_REFRESH_HOURS=" + hours + "\nSERVER_FETCH_INTERVAL_MINUTES=" + minutes);
        // The capture starts after the load, so any warning seen comes from the reads below, not
        // from loading.
        LogCapture log;
        QCOMPARE(AppConstants::adminTokenRefreshHours(), expectedHours);
        QCOMPARE(AppConstants::serverFetchIntervalMinutes(), expectedMinutes);
        QCOMPARE(log.contains(QStringLiteral("⚠️ [CONFIG]")), clampLogged);
        // Kept after the first read: no second warning.
        log.clear();
        QCOMPARE(AppConstants::serverFetchIntervalMinutes(), expectedMinutes);
        QVERIFY(log.lines().isEmpty());
    }

    void loadRejectsMissingAndEmptyFiles() {
        QTemporaryDir dir;
        // First there is no file at all, then a file holding only a space and line breaks. Both
        // loads throw, and neither leaves the store loaded.
        QVERIFY_THROWS_EXCEPTION(AppError, AppConstants::load(dir.filePath(".env")));
        QFile empty(dir.filePath(".env"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write(" \r\n\n");
        empty.close();
        QVERIFY_THROWS_EXCEPTION(AppError, AppConstants::load(dir.filePath(".env")));
        QVERIFY(!AppConstants::isLoaded());

        // Opening with WriteOnly truncates the file, so the two key lines replace the blank
        // content.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write("BASE_URL=http://b\r\nADMIN_PASSWORD=hunter22\r\n");
        empty.close();
        LogCapture log;
        AppConstants::load(dir.filePath(".env"));
        QCOMPARE(AppConstants::baseUrl(), QStringLiteral("http://b"));
        // Each captured line is searched for the password's value, which must never appear in the
        // log during a load.
        QVERIFY(!log.joined().contains(QStringLiteral("hunter22")));
    }

    void adaptiveTimeouts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expectedSeconds");
        // Each kind maps to a fixed number of seconds, returned as milliseconds. The name match
        // ignores case, so IP_DETECTION gives 18 like ip_detection. Any other name, the empty one
        // included, gets the default 8.
        QTest::newRow("admin_login") << "admin_login" << 12;
        QTest::newRow("server_fetch") << "server_fetch" << 10;
        QTest::newRow("ip_detection") << "ip_detection" << 18;
        QTest::newRow("IP_DETECTION") << "IP_DETECTION" << 18;
        QTest::newRow("geo_location") << "geo_location" << 5;
        QTest::newRow("quality_test") << "quality_test" << 5;
        QTest::newRow("default") << "default" << 8;
        QTest::newRow("unknown") << "something_else" << 8;
        QTest::newRow("empty") << "" << 8;
    }
    void adaptiveTimeouts() {
        QFETCH(QString, kind);
        QFETCH(int, expectedSeconds);
        // init has reset the store and nothing is loaded here, so these lookups work without
        // configuration.
        QCOMPARE(AppConstants::getAdaptiveTimeout(kind), std::chrono::milliseconds(seconds(expectedSeconds)));
    }

    // This is the same 8 seconds the default kind gets.
    void timeoutDurationIsTheDefault() { QCOMPARE(AppConstants::getTimeoutDuration(), std::chrono::milliseconds(8000)); }

    void adminEndpoints_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        // A path with a prefix and a query string still matches, while another version or the
        // login path does not.
        QTest::newRow("servers") << "/custom/v1/servers" << true;
        QTest::newRow("longer path") << "/wp-json/custom/v1/servers?platform=windows" << true;
        QTest::newRow("login") << "/custom/v1/login" << false;
        QTest::newRow("other version") << "/custom/v2/servers" << false;
        QTest::newRow("empty") << "" << false;
    }
    void adminEndpoints() {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(AppConstants::isAdminEndpoint(path), expected);
    }

    void sharedConstants() {
        // These constants are fixed values, readable with or without a loaded configuration.
        QCOMPARE(AppConstants::kPlatform, QStringLiteral("windows"));
        QCOMPARE(AppConstants::kVersionCode, 11);
        QCOMPARE(PlatformUtils::getExpectedProtocol(), QStringLiteral("V2Ray"));
    }
};

QTEST_GUILESS_MAIN(AppConstantsTest)
#include "tst_appconstants.moc"
