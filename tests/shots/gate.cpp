#include "shotstage.h"

#include "app/core/servicelocator.h"
#include "app/core/storedtime.h"
#include "app/account/legalservice.h"
#include "app/storage/storageservice.h"
#include "support/fixedversioncheck.h"
#include "support/hanglimit.h"
#include "support/storagefixture.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <functional>
#include <QJsonDocument>
#include <QTest>
#include <QJsonObject>

// The start-up gate (loading and error views, the disclosure, the update wall) and the
// legal dialogs with the backend's HTML, a plain text only, and the built-in pages.

namespace {

// Fresh stores for the scene, and a version check with the given answer.
StorageService *freshWorld(ShotStage &stage, VersionCheckResult version = VersionCheckResult::pass()) {
    stage.keep<StorageFixture>();
    ServiceLocator &locator = ServiceLocator::instance();
    auto *storage = new StorageService;
    awaitTask(storage->init());
    locator.put<StorageService>(storage);
    locator.put<VersionCheckService>(new FixedVersionCheck(std::move(version)));
    return storage;
}

// The gate past its start, once its checks (on the store thread) have opened a dialog.
void passStart(ShotStage &stage) {
    stage.clock().advance(milliseconds(500));
    QElapsedTimer waited;
    waited.start();
    while (!stage.views().isDialogOpen() && waited.elapsed() < kHangLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString document(const QString &html, const QString &plain) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"content", html}, {"plain_content", plain}, {"version", "2.1"}}).toJson());
}

const QString kTermsHtml = QStringLiteral(
    "<h1>Terms of Service</h1><p>Last updated: <strong>1 March 2026</strong></p>"
    "<div class=\"highlight\">By using HalvoVPN you agree to these terms.</div>"
    "<h2>1. Use of the service</h2><p>Use the service lawfully. <a href=\"https://www.halvovpn.example/aup\">Acceptable use</a> applies.</p>"
    "<h3>1.1 Accounts</h3><ul><li>One account per person</li><li>Keep your password safe</li></ul>"
    "<div class=\"important\">Sharing accounts may end your membership.</div>"
    "<h2>2. Payments</h2><p>Plans renew until cancelled.</p>"
    "<img src=\"https://tracker.example/pixel.png\"><script>alert(1)</script>");

const QString kPrivacyHtml = QStringLiteral(
    "<h1>Privacy Policy</h1><p>We keep <em>no</em> traffic logs.</p>"
    "<h2>Data we keep</h2><table class=\"data-table\"><tr><th>Data</th><th>Kept for</th></tr>"
    "<tr><td>E-mail</td><td>While you have an account</td></tr><tr><td>Connection time</td><td>24 hours</td></tr></table>"
    "<div class=\"privacy-commitment\"><strong>Our commitment:</strong> your browsing stays yours.</div>"
    "<div class=\"contact-info\">Questions: privacy@halvovpn.example</div>");

void registerLegal(StorageService *storage, const QString &terms, const QString &privacy, const QString &privacyPlain) {
    storage->write(QString::fromLatin1(StorageKeys::cachedTerms), document(terms, QString()));
    storage->write(QString::fromLatin1(StorageKeys::cachedPrivacy), document(privacy, privacyPlain));
    storage->write(QString::fromLatin1(StorageKeys::legalDocsLastFetch), StoredTime::format(Clock::current().now()));
    auto *legal = new LegalService(nullptr, storage);
    ServiceLocator::instance().put<LegalService>(legal);
    // The cached texts are prepared on the store thread.
    QTest::qWaitFor([legal] { return !legal->isLoading(); }, kHangLimitMs);
}

// The terms dialog showing terms, over no screen: the home route would start the tunnel's checks.
void openTerms(ShotStage &stage, const QString &terms) {
    registerLegal(freshWorld(stage), terms, kPrivacyHtml, QString());
    stage.root();
    stage.views().openDialog(QStringLiteral("TermsDialog"));
}

const VersionCheckResult kBlocked(true, QStringLiteral("A new version of HalvoVPN is available. Please update to keep your connection secure."),
                                  QStringLiteral("https://www.halvovpn.example/download"), 12, QStringLiteral("2.0.1"));

} // namespace

HALVO_SHOT("gate", "loading") {
    freshWorld(stage);
    stage.root(QStringLiteral("/disclosure"));
}

HALVO_SHOT("gate", "error") {
    freshWorld(stage);
    stage.root(QStringLiteral("/disclosure"));
    passStart(stage);
    // The disclosure ended without acceptance: the error view and its notice.
    stage.views().goBack();
    stage.settle(100);
}

HALVO_SHOT("gate", "disclosure") {
    freshWorld(stage);
    stage.root(QStringLiteral("/disclosure"));
    passStart(stage);
}

HALVO_SHOT("gate", "update-wall") {
    freshWorld(stage, kBlocked);
    stage.root(QStringLiteral("/disclosure"));
    passStart(stage);
}

HALVO_SHOT("legal", "terms-html") {
    openTerms(stage, kTermsHtml);
}

HALVO_SHOT("legal", "privacy-html") {
    registerLegal(freshWorld(stage), kTermsHtml, kPrivacyHtml, QString());
    stage.root(); // over no screen: the home route would start the tunnel's checks
    stage.views().openDialog(QStringLiteral("PrivacyDialog"));
}

// A document long enough to show as several blocks: its list goes on from the first block into
// the next within the first screen of the wider windows.
HALVO_SHOT("legal", "terms-long-html") {
    QString items, rows;
    for (int i = 1; i <= 40; ++i) {
        items += QStringLiteral("<li>Clause %1: the service is offered as it stands, with no promise beyond these terms; "
                                "every right they do not grant stays with us, as far as the law allows.</li>")
                     .arg(i);
        rows += QStringLiteral("<tr><td>Record %1</td><td>Kept for 24 hours</td></tr>").arg(i);
    }
    registerLegal(freshWorld(stage),
                  "<h1>Terms of Service</h1><p>Read <strong>every</strong> clause.</p><ul>" + items + "</ul><h2>Records</h2>"
                      "<table class=\"data-table\"><tr><th>Data</th><th>Kept for</th></tr>" + rows + "</table><p>The end.</p>",
                  kPrivacyHtml, QString());
    stage.root(); // over no screen: the home route would start the tunnel's checks
    stage.views().openDialog(QStringLiteral("TermsDialog"));
}

namespace {

// A numbered list long enough for numbers of two digits, and a table of many rows that goes on
// from one block into the next, each shown at the place the reader looks at: the numbers in
// their column, the table read as one grid where its blocks meet.
QString numberedDocument() {
    QString items;
    for (int i = 1; i <= 24; ++i)
        items += QStringLiteral("<li>Clause %1 applies to every account.</li>").arg(i);
    return "<h1>Terms of Service</h1><ol>" + items + "</ol>";
}
QString longTableDocument() {
    QString rows;
    for (int i = 1; i <= 80; ++i)
        rows += QStringLiteral("<tr><td>Record %1</td><td>Kept for 24 hours</td></tr>").arg(i);
    return "<h2>Records</h2><table class=\"data-table\"><tr><th>Data</th><th>Kept for</th></tr>" + rows + "</table><p>The end.</p>";
}

// Clauses numbered from 5 as the document numbers them, letters and roman numerals inside, and
// a retention schedule whose columns and lines its preformatted text keeps (a line longer than
// the row wraps).
QString clauseNumbersDocument() {
    return "<h2>Your obligations</h2><ol start=\"5\"><li>Keep your password to yourself.</li>"
           "<li>Use the service lawfully:<ol type=\"a\"><li>no attacks on others;</li><li>no spam.</li></ol></li>"
           "<li value=\"9\">See clause 5 for your account.</li></ol><ol type=\"i\" reversed><li>Third.</li><li>Second.</li><li>First.</li></ol>"
           "<h2>Retention</h2><pre>\nData       Kept\nLogs       24 h\nPayments   7 years\nSupport    until the ticket is closed, and then for another year as the law asks\n</pre>"
           "<p>The end.</p>";
}

// A highlight box long enough to go on from one block into the next, read as one box.
QString longBoxDocument() {
    return "<h2>Your rights</h2><div class=\"highlight\"><strong>Note:</strong> " +
           QStringLiteral("You may ask for a copy of what we keep about you, and for its deletion, at any time. ").repeated(40) +
           "</div><p>The end.</p>";
}

// Tables of one cell, a short one and one long enough to go on from one block into the next,
// with a box inside: each read as a framed cell.
QString loneCellDocument() {
    return "<h2>Notice</h2><table><tr><td><strong>Note:</strong> these terms apply from the day you sign up.</td></tr></table>"
           "<p>What follows holds for every plan.</p><table class=\"data-table\"><tr><td>" +
           QStringLiteral("We keep what you give us only as long as the service needs it, and no longer. ").repeated(26) +
           "<div class=\"important\">A box in the cell.</div>" +
           QStringLiteral("Ask us at any time what we keep. ").repeated(6) + "</td></tr></table><p>The end.</p>";
}

// The document's rows in the open dialog, or none.
QQuickItem *documentRows(ShotStage &stage) {
    QQuickItem *rows = nullptr;
    const std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("documentRows"))
            rows = item;
        for (QQuickItem *child : item->childItems())
            if (!rows)
                find(child);
    };
    find(stage.window().contentItem());
    return rows;
}

// The document's rows in the open dialog, scrolled until the top of the row at index stands in
// the upper half of the view.
void showRow(ShotStage &stage, int index) {
    QQuickItem *rows = documentRows(stage);
    if (!rows)
        return;
    // Down from the top as a reader scrolls, so that the list measures every row it passes.
    for (int step = 0; step < 400; ++step) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        const qreal middle = rows->property("contentY").toReal() + rows->height() / 2;
        if (row && row->y() <= middle)
            break;
        rows->setProperty("contentY", rows->property("contentY").toReal() + rows->height() / 8);
        stage.settle(10);
    }
    stage.settle(100);
}

// The first row whose html starts with text.
int firstRowStartingWith(const QList<LegalRendering::Block> &blocks, const QString &text) {
    for (qsizetype i = 0; i < blocks.size(); ++i)
        if (blocks[i].html.startsWith(text))
            return int(i);
    return 0;
}

// The first row whose html holds text.
int firstRowHolding(const QList<LegalRendering::Block> &blocks, const QString &text) {
    for (qsizetype i = 0; i < blocks.size(); ++i)
        if (blocks[i].html.contains(text))
            return int(i);
    return 0;
}

// The terms open, scrolled to the row that rowOf finds.
void showTermsRow(ShotStage &stage, const QString &terms, const std::function<int(const QList<LegalRendering::Block> &)> &rowOf) {
    openTerms(stage, terms);
    stage.settle(100);
    showRow(stage, rowOf(ServiceLocator::instance().find<LegalService>()->termsBlockList()));
}
// ... or to the first row that starts with rowStart.
void showTermsRow(ShotStage &stage, const QString &terms, const QString &rowStart) {
    showTermsRow(stage, terms, [&](const QList<LegalRendering::Block> &blocks) { return firstRowStartingWith(blocks, rowStart); });
}

} // namespace

HALVO_SHOT("legal", "numbered-list") { showTermsRow(stage, numberedDocument(), QStringLiteral("<table class=\"list\"")); }

// From the top: the clauses from 5 and the schedule.
HALVO_SHOT("legal", "clause-numbers") {
    openTerms(stage, clauseNumbersDocument());
}

// The schedule at the document's end.
HALVO_SHOT("legal", "clause-numbers-end") {
    openTerms(stage, clauseNumbersDocument());
    stage.settle(100);
    if (QQuickItem *rows = documentRows(stage)) {
        QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        stage.settle(100);
    }
}

// The first row that goes on with the table from the row before.
HALVO_SHOT("legal", "split-table") {
    showTermsRow(stage, longTableDocument(), [](const QList<LegalRendering::Block> &blocks) {
        return firstRowHolding(blocks, QStringLiteral("<table class=\"doc-table data-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\" style=\"margin-top:0px"));
    });
}

// The second row of the box, where its first one meets it.
HALVO_SHOT("legal", "split-box") {
    openTerms(stage, longBoxDocument());
    stage.settle(100);
    const QList<LegalRendering::Block> blocks = ServiceLocator::instance().find<LegalService>()->termsBlockList();
    qsizetype second = 0;
    while (second < blocks.size() && !(blocks[second].box == QLatin1String("highlight") && !blocks[second].boxStarts))
        ++second;
    showRow(stage, int(second));
}

HALVO_SHOT("legal", "privacy-plain-text") {
    registerLegal(freshWorld(stage), kTermsHtml, QString(),
                  QStringLiteral("Information We Collect\n\n- Account information (email, username)\n"
                                 "- Payment information (processed securely by third parties)\n"
                                 "- Connection logs (IP addresses, connection times)\n- Device information (OS, app version)"));
    stage.root(); // over no screen: the home route would start the tunnel's checks
    stage.views().openDialog(QStringLiteral("PrivacyDialog"));
}

HALVO_SHOT("legal", "terms-built-in") {
    freshWorld(stage);
    stage.root(); // over no screen: the home route would start the tunnel's checks
    stage.views().openDialog(QStringLiteral("TermsDialog"));
}

HALVO_SHOT("legal", "privacy-built-in") {
    freshWorld(stage);
    stage.root(); // over no screen: the home route would start the tunnel's checks
    stage.views().openDialog(QStringLiteral("PrivacyDialog"));
}

// From the top: the short cell, the paragraph after it and the long cell where it starts.
HALVO_SHOT("legal", "lone-cell") {
    openTerms(stage, loneCellDocument());
}

// The long cell where it holds its box and ends.
HALVO_SHOT("legal", "lone-cell-end") {
    showTermsRow(stage, loneCellDocument(), [](const QList<LegalRendering::Block> &blocks) { return firstRowHolding(blocks, QStringLiteral("important")); });
}
