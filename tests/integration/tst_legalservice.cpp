/*
 * Integration tests that run LegalService against a test backend, its storage and a simulated
 * clock, and check where the terms and privacy texts come from: the cached JSON pair with its
 * fetch time, the backend's documents endpoint, or the built-in texts. Each test calls start() to
 * build a fresh fixture, recorder of views, ApiService and LegalService. It may then seed storage
 * with storeCache() before load() runs loadLegalDocuments to completion. The checks cover the
 * texts and versions the service exposes, what it wrote back to storage, the requests the backend
 * saw, log lines, recorded notices, and the HTML and block lists prepared for display.
 */
#include "app/core/storedtime.h"
#include "app/backend/apiservice.h"
#include "app/account/legalservice.h"
#include "support/backendfixture.h"
#include "support/recordingviews.h"
#include "support/rendererlimits.h"

namespace {
// The backend records requests under this path, so counting them tells whether a fetch was sent.
const QString kPath = QStringLiteral("/custom/v1/legal/documents");
// The storage keys as QString, the form the fixture's storage read and write calls take here.
const QString kTermsKey = QString::fromLatin1(StorageKeys::cachedTerms);
const QString kPrivacyKey = QString::fromLatin1(StorageKeys::cachedPrivacy);
const QString kFetchKey = QString::fromLatin1(StorageKeys::legalDocsLastFetch);
// The cached versions 3.0 and 4.0 differ from the built-in 1.0, so a test can tell which source
// supplied a text.
const QString kCachedTerms = QStringLiteral(R"({"plain_content":"Cached terms","content":"<p>Cached terms</p>","version":"3.0"})");
const QString kCachedPrivacy = QStringLiteral(R"({"plain_content":"Cached privacy","content":"<p>Cached privacy</p>","version":"4.0"})");
} // namespace

// The legal texts: the cache and its 24 h freshness, the fetch, and the built-in texts.
class LegalServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> world;
    std::unique_ptr<RecordingViews> views;
    std::unique_ptr<ApiService> api;
    // LegalService is given the raw ApiService pointer in start(), so cleanup() destroys it before
    // api.
    std::unique_ptr<LegalService> legal;

    // Must run at the start of every test. A failing QVERIFY here returns from this helper only,
    // not from the calling test.
    void start() {
        world = std::make_unique<BackendFixture>();
        QVERIFY(world->backend.isRunning());
        views = std::make_unique<RecordingViews>();
        api = std::make_unique<ApiService>();
        // Tests seed storage after this line and before load(), and the service still sees that
        // cache.
        legal = std::make_unique<LegalService>(api.get(), world->storage);
    }

    // A cache as a run `hoursAgo` hours before left it.
    void storeCache(double hoursAgo) {
        world->storage->write(kTermsKey, kCachedTerms);
        world->storage->write(kPrivacyKey, kCachedPrivacy);
        // The fetch time is set back by hoursAgo × 3600 seconds. For example, 23.9 gives −86040 s
        // and 25 gives −90000 s; the qint64 cast drops any fraction of a second.
        world->storage->write(kFetchKey, StoredTime::format(world->clock.now().addSecs(qint64(-hoursAgo * 3600))));
    }

    void load() {
        // The spy exists before the task starts, so both the rise and the fall of isLoading are
        // counted; exactly 2 means one busy period with no flicker.
        QSignalSpy busy(legal.get(), &LegalService::isLoadingChanged);
        // Advances the fixture clock until the returned network task has finished.
        awaitNetworkTask(legal->loadLegalDocuments(), world->clock);
        QVERIFY(!legal->isLoading());
        QCOMPARE(busy.size(), 2);
    }

    QJsonObject fixtureDocument(const char *name) {
        // The backend's fixture set keeps the served terms and privacy documents under "legal"; an
        // unknown name yields an empty object.
        return StandinBackend::fixtures().value("legal").toObject().value(QLatin1String(name)).toObject();
    }

    QJsonObject storedObject(const QString &key) {
        // A missing key reads as an empty string, which does not parse as JSON and gives an empty
        // object, so comparisons fail instead of dereferencing an empty optional.
        return QJsonDocument::fromJson(world->storage->read<QString>(key).value_or(QString()).toUtf8()).object();
    }

    // Checks the built-in texts by their shape: a heading, a blank line, then a paragraph; privacy
    // has exactly four bullet lines; both versions are 1.0.
    void verifyFallbackPlainTexts() {
        QVERIFY(legal->termsPlain().startsWith(QStringLiteral("Acceptance of Terms\n\nBy creating an account")));
        QVERIFY(legal->termsPlain().contains(QStringLiteral("\n\nDescription of Service\n\nHalvoVPN provides")));
        QVERIFY(legal->privacyPlain().startsWith(QStringLiteral("Information We Collect\n\n- Account information")));
        QCOMPARE(legal->privacyPlain().count(QStringLiteral("\n- ")), 4);
        QCOMPARE(legal->termsVersion(), QStringLiteral("1.0"));
        QCOMPARE(legal->privacyVersion(), QStringLiteral("1.0"));
    }

private slots:
    // Runs after every test function and every data row, and tears down in the reverse of the
    // order start() built things.
    void cleanup() {
        legal.reset();
        api.reset();
        views.reset();
        world.reset();
    }

    void firstStartFetchesAndStoresBothDocuments() {
        start();
        // Created before load() so the capture covers every line the load writes.
        LogCapture log;
        load();
        const QJsonObject terms = fixtureDocument("terms");
        const QJsonObject privacy = fixtureDocument("privacy");
        QCOMPARE(legal->termsPlain(), terms.value("plain_content").toString());
        QCOMPARE(legal->termsHtml(), terms.value("content").toString());
        QCOMPARE(legal->privacyHtml(), privacy.value("content").toString());
        QCOMPARE(storedObject(kTermsKey), terms);
        QCOMPARE(storedObject(kPrivacyKey), privacy);
        // The stored fetch time equals the clock's current time after the await, which makes the
        // next start within 24 h skip the fetch.
        QCOMPARE(StoredTime::parse(*world->storage->read<QString>(kFetchKey)), world->clock.now());
        QCOMPARE(world->backend.requests(kPath).size(), 1);
        // The cache is read, and logged as empty, before the first fetch replaces it.
        QVERIFY(log.contains(QStringLiteral("✅ [LEGAL] Loaded from cache - Terms: 0 chars, Privacy: 0 chars")));
        QVERIFY(log.contains(QStringLiteral("✅ [LEGAL] Updated from API - Terms v1.0, Privacy v1.0")));
    }

    void startWithin24HoursReadsTheCacheAndSendsNothing() {
        start();
        // 23.9 h is just under the 24 h freshness window, so the cached pair is used and no
        // request goes out.
        storeCache(23.9);
        load();
        QCOMPARE(legal->termsPlain(), QStringLiteral("Cached terms"));
        QCOMPARE(legal->privacyHtml(), QStringLiteral("<p>Cached privacy</p>"));
        QCOMPARE(legal->termsVersion(), QStringLiteral("3.0"));
        QVERIFY(world->backend.requests(kPath).isEmpty());
    }

    void staleCacheWithBackendDownKeepsCachedHtmlAndLoadsBuiltInTexts() {
        start();
        // At 25 h the cache is stale and a fetch is tried; the next backend answer on this path
        // fails with 503.
        storeCache(25);
        world->backend.failNext(kPath, 503, -1);
        LogCapture log;
        load();
        // The HTML stays from the cache while the plain texts and versions switch to the built-in
        // ones, as the next call checks.
        QCOMPARE(legal->termsHtml(), QStringLiteral("<p>Cached terms</p>"));
        QCOMPARE(legal->privacyHtml(), QStringLiteral("<p>Cached privacy</p>"));
        verifyFallbackPlainTexts();
        QVERIFY(log.contains(QStringLiteral("❌ [LEGAL] API fetch failed: ")));
        QVERIFY(log.contains(QStringLiteral("❌ [LEGAL] Error loading legal documents: ")));
        QVERIFY(log.contains(QStringLiteral("⚠️ [LEGAL] Loading fallback hardcoded content")));
        // The fetch time stays, so the next start tries again.
        QVERIFY(world->storage->read<QString>(kFetchKey) != StoredTime::format(world->clock.now()));
    }

    // Five answers the service refuses: success false or given as text, documents missing, terms
    // not an object, and a version that is a number rather than text.
    void refusedAnswerGivesBuiltInTextsAtStart_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("success false") << QByteArray(R"({"success":false,"documents":{}})");
        QTest::newRow("success as text") << QByteArray(R"({"success":"true","documents":{}})");
        QTest::newRow("documents missing") << QByteArray(R"({"success":true})");
        QTest::newRow("terms not an object") << QByteArray(R"({"success":true,"documents":{"terms":"x"}})");
        QTest::newRow("version a number") << QByteArray(R"({"success":true,"documents":{"terms":{"version":2}}})");
    }
    void refusedAnswerGivesBuiltInTextsAtStart() {
        QFETCH(QByteArray, body);
        start();
        world->backend.answerRaw(kPath, body);
        LogCapture log;
        load();
        verifyFallbackPlainTexts();
        // The built-in texts supply no HTML, so with nothing cached termsHtml stays empty.
        QCOMPARE(legal->termsHtml(), QString());
        // No fetch time is stored after a refused answer, so the next start fetches again.
        QVERIFY(!world->storage->read<QString>(kFetchKey));
        QVERIFY(log.contains(QStringLiteral("❌ [LEGAL] API fetch failed: Exception: ")));
    }

    // A refresh, unlike the load at start, reports a refused answer with a notice and leaves the
    // loaded texts in place.
    void refusedRefreshShowsTheErrorNoticeAndKeepsTheTexts() {
        start();
        // A 1 h old cache means load() sends nothing, so the refused answer set next is only
        // served to the refresh.
        storeCache(1);
        load();
        world->backend.answerRaw(kPath, R"({"success":false})");
        // Created after load() so only the refresh's own two isLoading changes are counted.
        QSignalSpy busy(legal.get(), &LegalService::isLoadingChanged);
        LogCapture log;
        awaitNetworkTask(legal->refreshLegalDocuments(), world->clock);
        QCOMPARE(busy.size(), 2);
        QCOMPARE(legal->termsPlain(), QStringLiteral("Cached terms"));
        QCOMPARE(legal->privacyHtml(), QStringLiteral("<p>Cached privacy</p>"));
        QVERIFY(log.contains(QStringLiteral(R"(❌ [LEGAL] Error refreshing legal documents: Exception: API returned error: {"success":false})")));
        QCOMPARE(views->notices.size(), 1);
        const Notice &notice = views->notices.first();
        QCOMPARE(notice.title, QStringLiteral("Error"));
        QCOMPARE(notice.text, QStringLiteral("Failed to update legal documents. Using cached version."));
        QCOMPARE(notice.place, Notice::Place::Top);
        // Apart from the title, text and top placement, the notice uses the default duration and
        // no background colour.
        QCOMPARE(notice.durationMs, Notice().durationMs);
        QVERIFY(!notice.background.isValid());
    }

    // A refresh fetches even when the cache is 1 h old; the single request is the refresh's,
    // because the load sent none.
    void refreshIgnoresFreshness() {
        start();
        storeCache(1);
        load();
        awaitNetworkTask(legal->refreshLegalDocuments(), world->clock);
        QCOMPARE(world->backend.requests(kPath).size(), 1);
        QCOMPARE(legal->termsHtml(), fixtureDocument("terms").value("content").toString());
        QVERIFY(views->notices.isEmpty());
    }

    // An answer holding only terms replaces terms alone, keeps the cached privacy in memory and in
    // storage unchanged, and still records the fetch time.
    void answerWithOnlyTermsKeepsPrivacyAndStoresTheFetchTime() {
        start();
        storeCache(30);
        world->backend.answerRaw(kPath, R"({"success":true,"documents":{"terms":{"plain_content":"New terms","content":"<p>New</p>","version":"5.0"}}})");
        load();
        QCOMPARE(legal->termsPlain(), QStringLiteral("New terms"));
        QCOMPARE(legal->termsVersion(), QStringLiteral("5.0"));
        QCOMPARE(legal->privacyPlain(), QStringLiteral("Cached privacy"));
        QCOMPARE(legal->privacyVersion(), QStringLiteral("4.0"));
        QCOMPARE(*world->storage->read<QString>(kPrivacyKey), kCachedPrivacy);
        QCOMPARE(StoredTime::parse(*world->storage->read<QString>(kFetchKey)), world->clock.now());
    }

    // Cached terms that are not JSON, are a JSON list, or hold content that is not text.
    void damagedCacheLoadsBuiltInTextsAndFetchesNothing_data() {
        QTest::addColumn<QString>("cached");
        QTest::newRow("not JSON") << QStringLiteral("<p>terms</p>");
        QTest::newRow("a list") << QStringLiteral("[1]");
        QTest::newRow("content not text") << QStringLiteral(R"({"content":5})");
    }
    void damagedCacheLoadsBuiltInTextsAndFetchesNothing() {
        QFETCH(QString, cached);
        start();
        // Only the terms key is written and no fetch time is stored, yet no request is sent: the
        // damaged cache leads to the built-in texts alone.
        world->storage->write(kTermsKey, cached);
        load();
        verifyFallbackPlainTexts();
        QVERIFY(world->backend.requests(kPath).isEmpty());
    }

    // getFormatted* prefers the stored HTML, then HTML built from the plain text, then a loading
    // placeholder.
    void formattedTextsShowHtmlThenPlainTextThenThePlaceholder() {
        start();
        // Before any load the placeholders show.
        QCOMPARE(legal->getFormattedTermsHtml(), QStringLiteral("<p>Terms of Service content is being loaded...</p>"));
        QCOMPARE(legal->getFormattedPrivacyHtml(), QStringLiteral("<p>Privacy Policy content is being loaded...</p>"));
        // Traced: "A <b>&\nB\n\nC" has <, > and & escaped and the single newline turned into
        // <br/>; the blank line splits it, and "C" comes out as an h2.
        world->storage->write(kTermsKey, QStringLiteral(R"({"plain_content":"A <b>&\nB\n\nC"})"));
        // The onclick attribute and the script element are dropped from the shown HTML, leaving
        // <p>P</p>.
        world->storage->write(kPrivacyKey, QStringLiteral("{\"plain_content\":\"x\",\"content\":\"<p onclick='a()'>P</p><script>x()</script>\"}"));
        // A fetch time of now keeps load() on the cache, so the seeded documents are what gets
        // formatted.
        world->storage->write(kFetchKey, StoredTime::format(world->clock.now()));
        load();
        QCOMPARE(legal->getFormattedTermsHtml(), QStringLiteral("<p>A &lt;b&gt;&amp;<br/>B</p><h2>C</h2>"));
        QCOMPARE(legal->getFormattedPrivacyHtml(), QStringLiteral("<p>P</p>"));
        // And the blocks the dialogs show, prepared with them.
        QCOMPARE(legal->termsBlockList(), QList<LegalRendering::Block>({{"<p>A &lt;b&gt;&amp;<br/>B</p><p class=\"h2\">C</p>", "p", "h2"}}));
        QCOMPARE(legal->privacyBlockList(), QList<LegalRendering::Block>({{"<p>P</p>", "p", "p"}}));
    }

    // After a failed first fetch the formatted HTML is built from the built-in plain text:
    // headings become <h2> and bullet lines become a <ul>.
    void failedFirstFetchShowsTheBuiltInTextsNotThePlaceholder() {
        start();
        world->backend.failNext(kPath, 500, -1);
        load();
        QVERIFY(legal->getFormattedTermsHtml().startsWith(QStringLiteral("<h2>Acceptance of Terms</h2><p>By creating")));
        QVERIFY(legal->getFormattedPrivacyHtml().startsWith(QStringLiteral("<h2>Information We Collect</h2><ul>")));
        QCOMPARE(legal->privacyBlockList().size(), 1);
        // The four built-in privacy bullets become four <li> items inside a single block.
        QCOMPARE(legal->privacyBlockList().first().html.count(QStringLiteral("<li>")), 4);
    }

    // Damaged and hostile documents from the backend: one too long to show is refused with the
    // refresh notice while the built-in text shows; the others are shown with their nesting
    // and tables cut to the renderer's limits.
    void badDocumentsAreShownSafely_data() {
        // "shape" names a damaged document the backend serves; "refused" says whether the service
        // rejects it outright.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("refused");
        QTest::newRow("600 KB of unclosed tags") << "legal-unclosed-tags" << true;
        QTest::newRow("600 KB with an unclosed quote") << "legal-unclosed-quote" << true;
        QTest::newRow("20,000 nested divs") << "legal-deep-divs" << false;
        QTest::newRow("5,000 nested lists") << "legal-deep-lists" << false;
        QTest::newRow("1,000 nested tables") << "legal-deep-tables" << false;
        QTest::newRow("5 MB document") << "legal-huge" << true;
        QTest::newRow("5 MB paragraph") << "legal-huge-paragraph" << true;
    }
    void badDocumentsAreShownSafely() {
        QFETCH(QString, shape);
        QFETCH(bool, refused);
        start();
        world->backend.answerBadly(kPath, shape);
        load();
        // A rejected document leaves no HTML and nothing stored, and raises one Error notice even
        // though this is the load at start.
        if (refused) {
            verifyFallbackPlainTexts();
            QVERIFY(legal->termsHtml().isEmpty());
            QVERIFY(legal->getFormattedTermsHtml().startsWith(QStringLiteral("<h2>Acceptance of Terms</h2>")));
            QVERIFY(!world->storage->read<QString>(kTermsKey));
            QCOMPARE(views->notices.size(), 1);
            QCOMPARE(views->notices.first().title, QStringLiteral("Error"));
            QCOMPARE(views->notices.first().text, QStringLiteral("Failed to update legal documents. Using cached version."));
            QVERIFY(views->notices.first().place == Notice::Place::Top);
            return;
        }
        // An accepted damaged document keeps its own version, 9.9, from the served answer.
        QCOMPARE(legal->termsVersion(), QStringLiteral("9.9"));
        QVERIFY(views->notices.isEmpty());
        // shownWrong returns an empty string when the HTML and blocks stay within the renderer's
        // limits; otherwise it describes the breach, and QVERIFY2 prints that description.
        const QString wrong = RendererLimits::shownWrong(legal->getFormattedTermsHtml(), legal->termsBlockList());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Text from the document's deep part still reaches the last block, so the cut keeps
        // content rather than dropping it.
        QVERIFY(legal->termsBlockList().last().html.contains(QStringLiteral("deep")));
    }

    // On refresh a too-long document leaves the cached HTML, the formatted text and the stored
    // version 3.0 as they were, and shows an Error notice.
    void aRefreshRefusesATooLongDocumentAndKeepsTheTexts() {
        start();
        storeCache(1);
        load();
        world->backend.answerBadly(kPath, QStringLiteral("legal-huge"));
        awaitNetworkTask(legal->refreshLegalDocuments(), world->clock);
        QCOMPARE(legal->termsHtml(), QStringLiteral("<p>Cached terms</p>"));
        QCOMPARE(legal->getFormattedTermsHtml(), QStringLiteral("<p>Cached terms</p>"));
        QCOMPARE(storedObject(kTermsKey).value("version").toString(), QStringLiteral("3.0"));
        QVERIFY(views->find(QStringLiteral("Error")));
    }
};

// QTEST_MAIN supplies main(); the moc include that follows is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_MAIN(LegalServiceTest)
#include "tst_legalservice.moc"
