/*
 * Checks the logger from outside: nested LogCapture objects, masking of registered secrets, and
 * pattern redaction. A line logged while two captures are attached reaches both, and once the
 * inner one is destroyed only the outer one keeps receiving. Registered secrets are replaced with
 * *** before any capture sees the line. redact() is called directly on each data row and masks
 * secret-shaped text with no secret registered.
 */
#include "app/core/logger.h"
#include "support/testing.h"

class LoggerTest : public QObject {
    Q_OBJECT
private slots:
    // The outer capture is attached first, so it must end with three lines: the two the inner one
    // saw plus the line logged after the inner one is gone.
    void captureRecordsEachLineOnceInOrder() {
        LogCapture outer;
        {
            LogCapture inner;
            logLine("✅ [MAIN] Storage service initialized");
            logLine("🚀 [MAIN] === HalvoVPN App Initialization Started ===");
            QCOMPARE(inner.lines(), (QStringList{"✅ [MAIN] Storage service initialized",
                                                 "🚀 [MAIN] === HalvoVPN App Initialization Started ==="}));
            // A start index of 1 skips the first line, so the match found is the second line; text
            // that is on no line gives -1.
            QCOMPARE(inner.indexOf("[MAIN]", 1), 1);
            QCOMPARE(inner.indexOf("Missing"), -1);
        }
        logLine("✅ [API] after");
        QCOMPARE(outer.lines().size(), 3); // the inner capture detached cleanly
    }

    void registeredSecretsNeverReachASink() {
        Logger &logger = Logger::instance();
        logger.addSecret("abcd1234");
        // The longer secret contains the shorter one, and the expected line masks it as one ***,
        // so the longer match must be taken before the shorter.
        logger.addSecret("abcd1234efgh5678"); // contains the first one
        // The expected line keeps x.y visible, so a secret this short is registered but never
        // masked.
        logger.addSecret("x.y");              // too short to mask without masking words
        LogCapture log;
        logLine("🔑 [AUTH] token abcd1234efgh5678 and abcd1234 and x.y");
        QCOMPARE(log.lines().first(), QStringLiteral("🔑 [AUTH] token *** and *** and x.y"));
        // Both secrets are forgotten, so the same text then passes unchanged, and the shared
        // Logger instance carries neither mask into later tests.
        logger.forgetSecret("abcd1234");
        logger.forgetSecret("abcd1234efgh5678");
        logLine("abcd1234");
        QCOMPARE(log.lines().last(), QStringLiteral("abcd1234"));
    }

    void secretLookingTextIsMasked_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bearer") << "Authorization: Bearer abc.DEF-123" << "Authorization: Bearer ***";
        QTest::newRow("jwt") << "got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOjF9.sig-nature here" << "got *** here";
        QTest::newRow("json password") << "{\"username\":\"bob\",\"password\":\"hunter2\"}" << "{\"username\":\"bob\",\"password\":\"***\"}";
        QTest::newRow("json password with blanks") << "{\"password\": \"correct horse, battery\"}"
                                                   << "{\"password\": \"***\"}";
        // The escaped quote must not end the value: everything up to the real closing quote is
        // masked and the next key survives.
        QTest::newRow("json password with escaped quote") << "{\"password\":\"a\\\"b c\",\"x\":1}" << "{\"password\":\"***\",\"x\":1}";
        QTest::newRow("json token") << "{\"session_token\":\"s3cr3t\"}" << "{\"session_token\":\"***\"}";
        QTest::newRow("reset code") << "{\"email\":\"a@b.c\",\"code\":\"123456\"}" << "{\"email\":\"a@b.c\",\"code\":\"***\"}";
        QTest::newRow("query text") << "GET /x?token=abc&page=2" << "GET /x?token=***&page=2";
        // Text that only mentions a token, with no value after a key, is left as it is.
        QTest::newRow("prose about a token") << "❌ [STORAGE] Error reading user token: Exception: disk full"
                                             << "❌ [STORAGE] Error reading user token: Exception: disk full";
        QTest::newRow("device id") << "device 4f9c2a1e-3b7d-4c8e-9f10-2a3b4c5d6e7f registered"
                                   << "device *** registered";
        QTest::newRow("ordinary text") << "✅ [TUN] Added server route through original gateway: 192.168.1.1"
                                       << "✅ [TUN] Added server route through original gateway: 192.168.1.1";
    }
    void secretLookingTextIsMasked() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(Logger::instance().redact(line), expected);
    }
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
