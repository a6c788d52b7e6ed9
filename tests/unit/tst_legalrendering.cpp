#include "app/account/legalblockmodel.h"
#include "app/account/legalrendering.h"
#include "support/rendererlimits.h"

#include <QtTest>

// The sanitised legal documents as blocks in the forms Qt's rich text draws: the style sheet
// can then give boxes their left bar and padding, lists their 16 px indent and cells their
// padding; a long part goes on in a block of its own, where it stood.
class LegalRenderingTest : public QObject {
    Q_OBJECT

    static QStringList htmlOf(const QList<LegalRendering::Block> &blocks) {
        QStringList html;
        for (const LegalRendering::Block &block : blocks)
            html.append(block.html);
        return html;
    }

private slots:
    // A short document is one block, written as one document was before.
    void shortDocumentsAreOneBlock_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("headings as classed paragraphs")
            << "<h1>T</h1><h2 class=\"important\">A</h2><h3>B</h3>"
            << "<p class=\"h1\">T</p><p class=\"h2 important\">A</p><p class=\"h3\">B</p>";
        QTest::newRow("a box standing alone, for the dialogs to frame")
            << "<div class=\"highlight\"><strong>Note</strong> text</div>" << "<div class=\"highlight\"><strong>Note</strong> text</div>";
        QTest::newRow("a highlight box elsewhere with its bar")
            << "<ul><li><div class=\"highlight\"><strong>Note</strong> text</div></li></ul>"
            << "<p class=\"pen\">\u200B</p><ul class=\"item last\"><li><table class=\"box highlight-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight-bar\">"
               "<table class=\"highlight-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight\">"
               "<strong>Note</strong> text</td></tr></table></td></tr></table></li></ul>";
        QTest::newRow("a box without a bar elsewhere")
            << "<ul><li><div class=\"contact-info\">c</div></li></ul>"
            << "<p class=\"pen\">\u200B</p><ul class=\"item last\"><li><table class=\"box contact-info-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
               "<td class=\"contact-info\">c</td></tr></table></li></ul>";
        QTest::newRow("a styled span stays a span") << "<span class=\"important\">s</span>" << "<span class=\"important\">s</span>";
        QTest::newRow("bullet list, every item a list of the renderer's own")
            << "<ul>\n<li>a</li>\n<li><strong>b</strong></li></ul>"
            << "<p class=\"pen\">\u200B</p><ul class=\"item\"><li>a</li></ul><p class=\"pen\">\u200B</p><ul class=\"item last\"><li><strong>b</strong></li></ul>";
        const QString list = "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">";
        const QString number = "<tr><td class=\"bullet number\" width=\"16\">";
        QTest::newRow("numbered list") << "<ol><li>a</li><li>b</li></ol>"
                                       << list + number + "1.</td><td class=\"li\">a</td></tr>" + number + "2.</td><td class=\"li\">b</td></tr></table>";
        QTest::newRow("text in a list outside its items is an item without a marker")
            << "<ul>Intro<li>a</li></ul>" << "<div class=\"li\">Intro</div><p class=\"pen\">\u200B</p><ul class=\"item last\"><li>a</li></ul>";
        QTest::newRow("and in a numbered list") << "<ol>Intro<li>a</li></ol>"
                                                << list + number + "</td><td class=\"li\">Intro</td></tr>" + number + "1.</td><td class=\"li\">a</td></tr></table>";
        QTest::newRow("an item outside a list stays as it is") << "<li>a</li>" << "<li>a</li>";
        const QString table = "<table class=\"doc-table data-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\">";
        QTest::newRow("data table") << "<table class=\"data-table\"><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody></table>"
                                    << table + "<tr><th class=\"cell\">h</th></tr><tr><td class=\"cell\">d</td></tr></table>";
        QTest::newRow("a caption and text outside the cells keep their place")
            << "<table class=\"data-table\">Caption<tr>row<td>d</td></tr></table>"
            << table + "<tr><td class=\"cell\" colspan=\"2\">Caption</td></tr><tr><td class=\"cell\">row</td><td class=\"cell\">d</td></tr></table>";
        const QString fillOnly = "<table class=\"box important-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"important\">i</td></tr></table>";
        QTest::newRow("inside a table a bar box keeps its fill without its bar")
            << "<table><tr><td><div class=\"important\">i</div></td><td>j</td></tr></table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"><tr><td class=\"cell\">" + fillOnly +
                   "</td><td class=\"cell\">j</td></tr></table>";
        QTest::newRow("a table's lone cell is a div for the dialogs to frame, a box in it as in any cell")
            << "<table class=\"data-table\"><tbody><tr><td>a<div class=\"important\">i</div></td></tr></tbody></table>"
            << "<div class=\"cell data-table\">a" + fillOnly + "</div>";
        QTest::newRow("a lone header cell stays a table")
            << "<table><tr><th>h</th></tr></table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"><tr><th class=\"cell\">h</th></tr></table>";
        const QString numbered = list + number + "1.</td><td class=\"li\">";
        const QString nested = numbered.repeated(3);
        const QString ends = QStringLiteral("</td></tr></table>").repeated(3);
        QTest::newRow("a box below the table levels stays a block")
            << "<ol><li><ol><li><ol><li><div class=\"important\">i</div></li></ol></li></ol></li></ol>"
            << nested + "<div class=\"important\">i</div>" + ends;
        QTest::newRow("tables nest three deep, deeper numbered lists stay lists")
            << "<ol><li><ol><li><ol><li><ol><li>x</li></ol></li></ol></li></ol></li></ol>" << nested + "<ol><li>x</li></ol>" + ends;
        QTest::newRow("deeper tables lose their markup")
            << "<ol><li><ol><li><ol><li><table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>!</li></ol></li></ol></li></ol>"
            << nested + "a b <br/>c <br/>!" + ends;
        QTest::newRow("bullet lists add no table level")
            << "<ul><li><ul><li><ul><li><div class=\"important\">i</div></li></ul></li></ul></li></ul>"
            << QStringLiteral("<p class=\"pen\">\u200B</p><ul class=\"item last\"><li>").repeated(3) +
                   "<table class=\"box important-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"important-bar\">"
                   "<table class=\"important-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"important\">i"
                   "</td></tr></table></td></tr></table>" + QStringLiteral("</li></ul>").repeated(3);
        QTest::newRow("references as the characters they stand for, markup characters escaped")
            << "<p>a &amp; b &lt;c&gt; &check; &#x110000; &bogus; 100&nbsp;kg</p>"
            << "<p>a &amp; b &lt;c&gt; \u2713 \uFFFD &amp;bogus; 100\u00A0kg</p>";
        QTest::newRow("line breaks and text kept") << "a &amp; b<br/>c" << "a &amp; b<br/>c";
        QTest::newRow("a long word gets break opportunities")
            << "<p>" + QString(130, QLatin1Char('x')) + " y</p>"
            << "<p>" + QString(64, QLatin1Char('x')) + QChar(0x200B) + QString(64, QLatin1Char('x')) + QChar(0x200B) + "xx y</p>";
        const QString split = QStringLiteral("aaaa<b>aaaa</b>");
        QTest::newRow("a word split by inline tags gets break opportunities")
            << "<p>" + split.repeated(10) + "</p>" << "<p>" + split.repeated(8) + QChar(0x200B) + split.repeated(2) + "</p>";
    }
    void shortDocumentsAreOneBlock() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(htmlOf(LegalRendering::blocksOf(html)), QStringList{expected});
    }

    // A part too long for a block goes on in the next, in its own place; what shows is the
    // text whole, in blocks within their limits.
    void longPartsGoOnWhereTheyStood_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("continued"); // how the second block starts
        QTest::addColumn<QString>("ended");     // how the first one ends
        // Two blocks' worth of a paragraph.
        const QString words = QStringLiteral("lorem ").repeated(500);
        QTest::newRow("a paragraph as a paragraph") << "<p>" + words + "</p>" << "<p>lorem" << "lorem </p>";
        const QString sentences = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt. ").repeated(40);
        QTest::newRow("a paragraph of sentences where a sentence ends") << "<p>" + sentences + "</p>" << "<p>Lorem" << "incididunt. </p>";
        QTest::newRow("a heading as a heading, its inline elements open again")
            << "<h2><em>" + words + "</em></h2>" << "<p class=\"h2\"><em>lorem" << "</em></p>";
        QTest::newRow("an item in its own list, without its marker again")
            << "<ol><li>" + words + "</li><li>b</li></ol>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:0px\"><tr><td class=\"bullet number\" width=\"16\"></td>"
               "<td class=\"li\">lorem"
            << "</td></tr></table>";
        QTest::newRow("a bullet item as a paragraph at its indent, without its marker")
            << "<ul><li>" + words + "</li><li>b</li></ul>" << "<div class=\"li\">lorem" << "</li></ul>";
        QTest::newRow("a box in its own box") << "<div class=\"highlight\">" + words + "</div>" << "<div class=\"highlight\">lorem" << "lorem </div>";
        const QString cell = QStringLiteral("<td class=\"cell\" width=\"33.3333%\">");
        QTest::newRow("a cell in its own column, beneath empty cells")
            << "<table><tr><td>a</td><td>" + words + "</td><td>c</td></tr></table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\" style=\"margin-top:0px\"><tr>" + cell +
                   "</td>" + cell + "lorem"
            << "</td></tr></table>";
        QTest::newRow("a table in its own table, its margin between them given up")
            << "<table>" + QStringLiteral("<tr><td>lorem ipsum</td></tr>").repeated(60) + "</table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\" style=\"margin-top:0px\"><tr>"
            << "</td></tr></table>";
        QTest::newRow("line breaks: a block ends where a line does")
            << "<p>" + QStringLiteral("lorem<br/>").repeated(400) + "</p>" << "<p>lorem" << "lorem</p>";
        QTest::newRow("a list of many items in blocks of whole items")
            << "<ol>" + QStringLiteral("<li>lorem</li>").repeated(50) + "</ol>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:0px\"><tr><td class=\"bullet number\" width=\"23\">"
            << "</td></tr></table>";
        QTest::newRow("and of bullets") << "<ul>" + QStringLiteral("<li>lorem</li>").repeated(100) + "</ul>"
                                        << "<p class=\"pen\">\u200B</p><ul class=\"item\"><li>lorem</li></ul>" << "<ul class=\"item\"><li>lorem</li></ul>";
    }
    void longPartsGoOnWhereTheyStood() {
        QFETCH(QString, html);
        QFETCH(QString, continued);
        QFETCH(QString, ended);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        QVERIFY2(blocks.size() >= 2, qPrintable(QString::number(blocks.size())));
        // A block that goes on in a third gives up its bottom margin too.
        const QString second = QString(blocks[1].html).remove(QStringLiteral(";margin-bottom:0px")).remove(QStringLiteral(";margin-bottom:-2px"));
        QVERIFY2(second.startsWith(continued), qPrintable(second.left(300)));
        QVERIFY2(blocks[0].html.endsWith(ended), qPrintable(blocks[0].html.right(300)));
        const QString wrong = RendererLimits::shownWrong(html, blocks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A numbered list counts on from block to block, every block giving its markers the column
    // the largest number needs, so that the items line up.
    void aNumberedListCountsOnAcrossBlocks_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("width");
        QTest::newRow("numbers of one digit") << 9 << 16;
        QTest::newRow("of two digits") << 40 << 23;
        QTest::newRow("of three digits, in many blocks") << 300 << 30;
    }
    void aNumberedListCountsOnAcrossBlocks() {
        QFETCH(int, items);
        QFETCH(int, width);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf("<ol>" + QStringLiteral("<li>lorem</li>").repeated(items) + "</ol>");
        const QString marker = QStringLiteral("<td class=\"bullet number\" width=\"%1\">").arg(width);
        int number = 0;
        for (const LegalRendering::Block &block : blocks) {
            QCOMPARE(block.html.count(QStringLiteral("<td class=\"bullet")), block.html.count(marker));
            for (qsizetype at = block.html.indexOf(marker); at >= 0; at = block.html.indexOf(marker, at + 1))
                QCOMPARE(block.html.mid(at + marker.size()).section(QLatin1Char('<'), 0, 0), QStringLiteral("%1.").arg(++number));
        }
        QCOMPARE(number, items);
    }

    // What the renderer must lay out again for every change of format or line is bounded per
    // block too: inline elements past a share of the block's text lose their markup (their text
    // stays), and a block of short lines holds no more lines than its budget.
    void blocksBoundWhatTheRendererDoesMore_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("counted"); // what a block holds a bounded number of
        QTest::addColumn<int>("most");
        const int inlines = std::max(24, int(LegalRendering::kBlockCost / 64)) + 1;
        QTest::newRow("format changing every word") << "<p>" + QStringLiteral("<b>lorem</b> <i>ipsum</i> ").repeated(2000) + "</p>" << "<b>" << inlines;
        QTest::newRow("a word split by inline tags") << "<p>" + QStringLiteral("aaa<u>aaa</u>").repeated(2000) + "</p>" << "<u>" << inlines;
        QTest::newRow("format changing every word in a cell")
            << "<table><tr><td>" + QStringLiteral("<b>lorem</b> <i>ipsum</i> ").repeated(2000) + "</td></tr></table>" << "<b>" << inlines;
        const int lines = int(LegalRendering::kBlockCost / LegalRendering::kLineCost);
        QTest::newRow("line breaks") << "<p>" + QStringLiteral("a<br/>").repeated(3000) + "</p>" << "<br/>" << lines;
        QTest::newRow("tiny paragraphs") << QStringLiteral("<p>a</p>").repeated(3000) << "<p>" << lines;
        QTest::newRow("rows of one letter") << "<table>" + QStringLiteral("<tr><td>a</td></tr>").repeated(3000) + "</table>" << "<tr>" << lines;
    }
    void blocksBoundWhatTheRendererDoesMore() {
        QFETCH(QString, html);
        QFETCH(QString, counted);
        QFETCH(int, most);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        QVERIFY(blocks.size() >= 2);
        for (const LegalRendering::Block &block : blocks)
            QVERIFY2(block.html.count(counted) <= most, qPrintable(QString::number(block.html.count(counted))));
        const QString wrong = RendererLimits::shownWrong(html, blocks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void aFewInlineElementsKeepTheirMarkup() {
        const QString paragraph = QStringLiteral("<p>Read <strong>every</strong> clause of <em>these</em> terms, <a>here</a>.</p>");
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(paragraph.repeated(8));
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].html.count(QStringLiteral("<strong>")), 8);
        QCOMPARE(blocks[0].html.count(QStringLiteral("<em>")), 8);
    }

    // A table in many blocks has blocks of its own, which the dialogs draw as one grid: its rows
    // stay whole, in columns of equal widths from block to block, and each block after the first
    // meets the one before on one line of the grid. Inside anything else it shares its blocks.
    void aLongTableGoesOnInWholeRows() {
        QString rows;
        for (int i = 1; i <= 80; ++i)
            rows += QStringLiteral("<tr><td>Record %1</td><td>Kept for 24 hours</td></tr>").arg(i);
        const QString table = "<table><tr><th>Data</th><th>Kept for</th></tr>" + rows + "</table>";
        const QString html = "<p>Intro</p>" + table + "<p>End</p>";
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        QVERIFY(blocks.size() >= 4);
        QCOMPARE(blocks.first().html, "<p>Intro</p>");
        QCOMPARE(blocks.first().trailing, "");
        QCOMPARE(blocks.last().html, "<p>End</p>");
        QVERIFY(!blocks.first().table && !blocks.last().table);
        const QString ends = QStringLiteral(" border=\"1\" style=\"margin-top:0px;margin-bottom:-2px\">");
        QVERIFY2(blocks[1].html.contains(QStringLiteral(" border=\"1\" style=\"margin-bottom:-2px\">")), qPrintable(blocks[1].html.left(300)));
        for (qsizetype i = 1; i < blocks.size() - 1; ++i) {
            const QString &block = blocks[i].html;
            QVERIFY(blocks[i].table);
            QVERIFY2(block.startsWith(QStringLiteral("<table class=\"doc-table\"")) && block.endsWith(QStringLiteral("</table>")), qPrintable(block.left(300)));
            QVERIFY2(block.contains(QStringLiteral("<tr><td class=\"cell\" width=\"50%\">Record")), qPrintable(block.left(300)));
            QVERIFY2(!block.contains(QStringLiteral("width=\"50%\"></td>")), qPrintable(block.left(300)));
            QVERIFY2(i == 1 || i == blocks.size() - 2 || block.contains(ends), qPrintable(block.left(300)));
        }
        const QList<LegalRendering::Block> inItem = LegalRendering::blocksOf("<ul><li>" + table + "</li></ul>");
        QVERIFY(inItem.size() >= 2);
        QVERIFY(std::none_of(inItem.begin(), inItem.end(), [](const LegalRendering::Block &block) { return block.table; }));
        // A list going on has no grid to meet.
        const QList<LegalRendering::Block> list = LegalRendering::blocksOf("<ol>" + QStringLiteral("<li>lorem ipsum</li>").repeated(200) + "</ol>");
        QVERIFY(list.size() >= 2);
        QVERIFY(list[0].html.contains(QStringLiteral("cellpadding=\"0\" style=\"margin-bottom:0px\">")));
    }

    void aRowOfTooManyCellsGoesOnInARowBelow() {
        const QList<LegalRendering::Block> blocks =
            LegalRendering::blocksOf("<table><tr>" + QStringLiteral("<td>c</td>").repeated(LegalRendering::kMaxColumns + 1) + "</tr></table>");
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].html.count(QStringLiteral("<tr>")), 2);
        QVERIFY(blocks[0].html.contains(QStringLiteral("<td class=\"cell\">c</td></tr><tr><td class=\"cell\">c</td></tr></table>")));
    }

    // A box standing alone has blocks of its own, which say where it starts and ends, and so
    // has a table of one cell: their text is laid out as paragraphs, never as tables. The
    // paragraph before gives them no margin (the renderer shows none above a box), a list does;
    // inside anything else a lone cell stays a table.
    void framesStandingAloneHaveBlocksOfTheirOwn_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("box");
        const QString words = QStringLiteral("lorem ipsum ").repeated(300);
        QTest::newRow("a box") << "<div class=\"important\">" + words + "</div>" << "important";
        QTest::newRow("a table's lone cell") << "<table><tr><td>" + words + "</td></tr></table>" << LegalRendering::kCellFrame;
    }
    void framesStandingAloneHaveBlocksOfTheirOwn() {
        QFETCH(QString, frame);
        QFETCH(QString, box);
        const QString html = "<p>Intro</p>" + frame + "<p>End</p><ul><li>a</li></ul><div class=\"contact-info\">c</div>"
                             "<ul><li><table><tr><td>c</td></tr></table></li></ul>";
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        QCOMPARE(blocks.size(), 6);
        QCOMPARE(blocks[0].html, "<p>Intro</p>");
        QCOMPARE(blocks[0].trailing, "");
        for (qsizetype i = 1; i <= 2; ++i) {
            QCOMPARE(blocks[i].box, box);
            QCOMPARE(blocks[i].boxStarts, i == 1);
            QCOMPARE(blocks[i].boxEnds, i == 2);
            QVERIFY(blocks[i].html.startsWith(QStringLiteral("<div class=\"%1\">").arg(box)));
            QVERIFY(!blocks[i].html.contains(QStringLiteral("<table")));
        }
        QCOMPARE(blocks[3].box, "");
        QCOMPARE(blocks[3].leading, "p");
        QCOMPARE(blocks[3].trailing, "list");
        QCOMPARE(blocks[4].box, "contact-info");
        QVERIFY(blocks[4].boxStarts && blocks[4].boxEnds);
        QCOMPARE(blocks[5].box, "");
        QVERIFY(blocks[5].html.contains(QStringLiteral("<table class=\"doc-table\"")));
        const QString wrong = RendererLimits::shownWrong(html, blocks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The margins of the paragraphs two rows meet with are the room between them.
    void rowsNameTheParagraphsTheyMeetWith() {
        const QString words = QStringLiteral("lorem ipsum ").repeated(120);
        const LegalBlockModel rows(LegalRendering::blocksOf(
            "<h2>Title</h2>" + QStringLiteral("<p>%1</p>").arg(words).repeated(2) + "<p>" + words.repeated(3) + "</p><h3>End</h3>"));
        QCOMPARE(rows.rowCount(), 4);
        const auto field = [&](int row, LegalBlockModel::Role role) { return rows.data(rows.index(row), role).toString(); };
        QCOMPARE(field(0, LegalBlockModel::Leading), "h2");
        QCOMPARE(field(0, LegalBlockModel::Before), "");
        // The second paragraph did not fit beside the first; the third, longer than any block,
        // starts beside the second and goes on.
        QCOMPARE(field(1, LegalBlockModel::Before), "p");
        QCOMPARE(field(1, LegalBlockModel::Leading), "p");
        QCOMPARE(field(2, LegalBlockModel::Before), "");
        QCOMPARE(field(2, LegalBlockModel::Leading), "");
        QCOMPARE(field(3, LegalBlockModel::Before), "");
        QCOMPARE(field(3, LegalBlockModel::Leading), "");
        QVERIFY(rows.htmlAt(3).endsWith(QStringLiteral("<p class=\"h3\">End</p>")));
    }

    // Breaks fall between characters, by the platform's rules, whatever the script: long runs
    // of each without white space, and no-break spaces.
    void breaksFallBetweenCharacters_data() {
        QTest::addColumn<QString>("run");
        QTest::newRow("emoji") << QStringLiteral("\U0001F600\U0001F44D\U0001F3FD");
        QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308\u0323");
        QTest::newRow("joined emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        QTest::newRow("flags") << QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7");
        QTest::newRow("Thai") << QStringLiteral("\u0E01\u0E48\u0E32\u0E19\u0E49\u0E33\u0E17\u0E35\u0E48\u0E2A\u0E38\u0E14");
        QTest::newRow("Devanagari clusters") << QStringLiteral("\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F");
        QTest::newRow("no-break spaces") << QStringLiteral("100\u00A0kg\u00A0");
        QTest::newRow("references") << QStringLiteral("&amp;&#x1F600;&nbsp;");
    }
    void breaksFallBetweenCharacters() {
        QFETCH(QString, run);
        for (const QString &html : {"<p>" + run.repeated(1000) + "</p>", "<p>" + (run + QLatin1Char(' ')).repeated(1000) + "</p>"}) {
            const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
            QVERIFY(blocks.size() >= 2);
            const QString wrong = RendererLimits::shownWrong(html, blocks);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }
};

QTEST_MAIN(LegalRenderingTest)
#include "tst_legalrendering.moc"
