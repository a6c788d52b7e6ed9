#include "app/account/legalrendering.h"

#include <QtTest>

// The sanitised legal documents rewritten into what Qt's rich text draws: the style sheet can
// then give boxes their left bar and padding, lists their 16 px indent and cells their padding.
class LegalRenderingTest : public QObject {
    Q_OBJECT

private slots:
    void rendererForm_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("headings as classed paragraphs")
            << "<h1>T</h1><h2 class=\"important\">A</h2><h3>B</h3>"
            << "<p class=\"h1\">T</p><p class=\"h2 important\">A</p><p class=\"h3\">B</p>";
        QTest::newRow("highlight box with its bar")
            << "<div class=\"highlight\"><strong>Note</strong> text</div>"
            << "<table class=\"box highlight-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight-bar\">"
               "<table class=\"highlight-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight\">"
               "<strong>Note</strong> text</td></tr></table></td></tr></table>";
        QTest::newRow("important paragraph")
            << "<p class=\"important highlight\">x</p>"
            << "<table class=\"box highlight-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight-bar\">"
               "<table class=\"highlight-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight\">"
               "x</td></tr></table></td></tr></table>";
        QTest::newRow("box without a bar")
            << "<div class=\"contact-info\">c</div>"
            << "<table class=\"box contact-info-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
               "<td class=\"contact-info\">c</td></tr></table>";
        QTest::newRow("a styled span stays a span") << "<span class=\"important\">s</span>" << "<span class=\"important\">s</span>";
        QTest::newRow("bullet list")
            << "<ul><li>a</li><li><strong>b</strong></li></ul>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">\u2022</td>"
               "<td class=\"li\">a</td></tr><tr><td class=\"bullet\" width=\"16\">\u2022</td><td class=\"li\"><strong>b</strong></td></tr></table>";
        QTest::newRow("numbered list")
            << "<ol><li>a</li><li>b</li></ol>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">1.</td>"
               "<td class=\"li\">a</td></tr><tr><td class=\"bullet\" width=\"16\">2.</td><td class=\"li\">b</td></tr></table>";
        QTest::newRow("an item outside a list stays as it is") << "<li>a</li>" << "<li>a</li>";
        QTest::newRow("data table")
            << "<table class=\"data-table\"><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody></table>"
            << "<table class=\"doc-table data-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"><tr>"
               "<th class=\"cell\">h</th></tr><tr><td class=\"cell\">d</td></tr></table>";
        QTest::newRow("a bar box needs two levels: below the limit it stays a block")
            << "<ul><li><ul><li><div class=\"important\">i</div></li></ul></li></ul>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">\u2022</td><td class=\"li\">"
               "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">\u2022</td><td class=\"li\">"
               "<div class=\"important\">i</div></td></tr></table></td></tr></table>";
        const QString word = QStringLiteral("word ");
        QTest::newRow("a long paragraph split at white space")
            << "<p>" + word.repeated(1000) + "</p>"
            << "<p>" + word.repeated(819) + "word</p><p> " + word.repeated(180) + "</p>";
        QTest::newRow("a long heading split, its inline elements reopened")
            << "<h2><strong>" + word.repeated(1000) + "</strong></h2>"
            << "<p class=\"h2\"><strong>" + word.repeated(819) + "word</strong></p><p class=\"h2\"><strong> " + word.repeated(180) +
                   "</strong></p>";
        QTest::newRow("long bare text goes on in a block of its own")
            << word.repeated(1000) << word.repeated(819) + "word<div> " + word.repeated(180) + "</div>";
        const QString bold = QStringLiteral("<b>word</b> ");
        QTest::newRow("a block is counted across inline elements")
            << "<p>" + bold.repeated(1000) + "</p>"
            << "<p>" + bold.repeated(819) + "<b>word</b></p><p> " + bold.repeated(180) + "</p>";
        const QString cell = QStringLiteral("<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"><tr>"
                                            "<td class=\"cell\">");
        QTest::newRow("a long cell goes on in a row of its own")
            << "<table><tr><td>" + word.repeated(1000) + "</td><td>b</td></tr></table>"
            << cell + word.repeated(819) + "word</td></tr><tr><td class=\"cell\"> " + word.repeated(180) + "</td><td class=\"cell\">b</td></tr></table>";
        const QString bullet = QStringLiteral("<td class=\"bullet\" width=\"16\">");
        const QString listTable = QStringLiteral("<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
        QTest::newRow("a long item goes on in a row of its own without a bullet, its elements reopened")
            << "<ul><li><p><b>" + word.repeated(1000) + "</b></p></li></ul><p>after</p>"
            << listTable + "<tr>" + bullet + "\u2022</td><td class=\"li\"><p><b>" + word.repeated(819) + "word</b></p></td></tr><tr>" + bullet +
                   "</td><td class=\"li\"><p><b> " + word.repeated(180) + "</b></p></td></tr></table><p>after</p>";
        const QString shortParagraph = "<p>" + word.repeated(99) + "word</p>";
        QTest::newRow("an item is counted across its blocks")
            << "<ul><li>" + shortParagraph.repeated(9) + "</li></ul>"
            << listTable + "<tr>" + bullet + "\u2022</td><td class=\"li\">" + shortParagraph.repeated(8) + "<p>" + word.repeated(20) + "word</p></td></tr><tr>" +
                   bullet + "</td><td class=\"li\"><p> " + word.repeated(78) + "word</p></td></tr></table>";
        QTest::newRow("a long word gets break opportunities")
            << "<li>" + QString(130, QLatin1Char('x')) + " y</li>"
            << "<li>" + QString(64, QLatin1Char('x')) + QChar(0x200B) + QString(64, QLatin1Char('x')) + QChar(0x200B) + "xx y</li>";
        const QString split = QStringLiteral("aaaa<b>aaaa</b>");
        QTest::newRow("a word split by inline tags gets break opportunities")
            << "<p>" + split.repeated(10) + "</p>" << "<p>" + split.repeated(8) + QChar(0x200B) + split.repeated(2) + "</p>";
        QTest::newRow("a character reference is one character, never split")
            << "<p>" + QStringLiteral("&amp;").repeated(65) + "x&#169;</p>"
            << "<p>" + QStringLiteral("&amp;").repeated(64) + QChar(0x200B) + "&amp;x&#169;</p>";
        QTest::newRow("a line break ends a word") << "<p>" + QString(60, QLatin1Char('x')) + "<br/>" + QString(60, QLatin1Char('x')) + "</p>"
                                                  << "<p>" + QString(60, QLatin1Char('x')) + "<br/>" + QString(60, QLatin1Char('x')) + "</p>";
        QTest::newRow("more tables than the document may hold")
            << QStringLiteral("<ul><li>a</li></ul>").repeated(LegalRendering::kMaxTables + 1)
            << QStringLiteral("<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">\u2022</td>"
                              "<td class=\"li\">a</td></tr></table>").repeated(LegalRendering::kMaxTables) + "<ul><li>a</li></ul>";
        const QString em = QStringLiteral("<em>e</em> ");
        QTest::newRow("inline elements beyond the limit lose their markup")
            << "<p>" + em.repeated(LegalRendering::kMaxInlineElements) + "<b>x</b> <em>e</em></p>"
            << "<p>" + em.repeated(LegalRendering::kMaxInlineElements) + "x e</p>";
        QTest::newRow("line breaks and text kept") << "a &amp; b<br/>c" << "a &amp; b<br/>c";
        const QString list = "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">\u2022</td><td class=\"li\">";
        QTest::newRow("tables nest three deep, deeper lists stay lists")
            << "<ul><li><ul><li><ul><li><ul><li>x</li></ul></li></ul></li></ul></li></ul>"
            << list + list + list + "<ul><li>x</li></ul></td></tr></table></td></tr></table></td></tr></table>";
        QTest::newRow("deeper tables lose their markup")
            << "<ul><li><ul><li><ul><li><table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>!</li></ul></li></ul></li></ul>"
            << list + list + list + "a b <br/>c <br/><br/>!</td></tr></table></td></tr></table></td></tr></table>";
    }
    void rendererForm() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(LegalRendering::rendererForm(html), expected);
    }
};

QTEST_MAIN(LegalRenderingTest)
#include "tst_legalrendering.moc"
