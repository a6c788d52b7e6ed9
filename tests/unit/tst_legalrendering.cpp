/*
 * Tests LegalRendering::blocksOf, which splits legal HTML into blocks that Qt's rich text can lay
 * out. Each block carries its html along with fields such as leading, trailing, box, boxStarts,
 * boxEnds and table. Data-driven slots compare the exact markup of one-block documents and check
 * how a long part ends in one block and resumes in the next. Other slots bound per-block tag and
 * line counts by kBlockCost and kLineCost. Many cases then pass the blocks to
 * RendererLimits::shownWrong, whose empty answer means pass, or render sanitised input through
 * shownText and compare the visible text line by line.
 */
#include "app/account/htmlsanitizer.h"
#include "app/account/legalblockmodel.h"
#include "app/account/legalrendering.h"
#include "support/rendererlimits.h"

#include <QTextList>
#include <QtTest>

// The sanitised legal documents as blocks in the forms Qt's rich text draws: the style sheet
// can then give boxes their left bar and padding, lists their 16 px indent and cells their
// padding; a long part goes on in a block of its own, where it stood.
class LegalRenderingTest : public QObject {
    Q_OBJECT

    static QStringList htmlOf(const QList<LegalRendering::Block> &blocks) {
        // Keeps each block's html in block order, so that a whole blocksOf result compares
        // directly with a QStringList of expected strings.
        QStringList html;
        for (const LegalRendering::Block &block : blocks)
            html.append(block.html);
        return html;
    }

    // The width of the dialogs' rows in the tests' window.
    static constexpr int kRowWidth = 380;

    // What the dialogs show of a document from the backend, read back by Qt's rich text from
    // its blocks: a line a paragraph (a line break inside one a line too), a list's marker and a
    // space before its item, "[rtl] " or "[ltr] " before a paragraph laid out in a direction of
    // its own, a rule as "---"; the breaks made for the renderer (zero-width spaces) and the
    // empty paragraphs around tables left out. Fails the test when a block laid out at the
    // rows' width has a line wider than that.
    static QString shownText(const QString &html) {
        // Each block gets a fresh QTextDocument, so no list or format state carries from one block
        // into the next. The lines of all blocks are then joined in order.
        QStringList lines;
        // The raw HTML runs through HtmlSanitizer::sanitize before it is split, so each row
        // exercises the sanitiser and the splitter together.
        for (const LegalRendering::Block &shown : LegalRendering::blocksOf(HtmlSanitizer::sanitize(html))) {
            QTextDocument document;
            document.setHtml(shown.html);
            document.setTextWidth(kRowWidth);
            // The half-pixel slack allows for fractional ideal widths. qFail records the failure
            // but the loop goes on, so the text is still collected and compared as well.
            if (document.idealWidth() > kRowWidth + 0.5)
                QTest::qFail(qPrintable(QStringLiteral("a line %1 px wide").arg(document.idealWidth())), __FILE__, __LINE__);
            // Holds a numbered list's marker text from its marker cell until the item cell after
            // it is read, and that cell's line then takes it as a prefix.
            QString marker;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                // Zero-width spaces inserted as break opportunities are dropped, and the line
                // separator Qt makes for a line break becomes a newline, so expected strings hold
                // only visible text.
                QString text = block.text().remove(QChar(0x200B)).replace(QChar::LineSeparator, QLatin1Char('\n'));
                const QTextTable *table = QTextCursor(block).currentTable();
                // Column 0 of a list table is the marker cell. For example, "1." becomes the
                // marker "1. ", and the item cell next to it reads "1. Scope". An empty marker
                // cell, as in a continued item or text before the first item, adds no prefix.
                if (table && RendererLimits::isList(table) && table->cellAt(block.position()).column() == 0) {
                    marker = text.isEmpty() ? QString() : text + QLatin1Char(' ');
                    continue;
                }
                // A rule block has no text, so its text is replaced here, before the empty-text
                // skip below would otherwise drop it.
                if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
                    text = QStringLiteral("---");
                // Skips blocks that are empty once zero-width spaces are removed, such as the pen
                // paragraphs before bullet lists and the empty paragraphs Qt adds around tables.
                if (text.isEmpty())
                    continue;
                // Bullet items come through as Qt text lists, whose marker is not part of the
                // block text, so a bullet is written in.
                if (block.textList())
                    marker = QStringLiteral("\u2022 ");
                const Qt::LayoutDirection direction = block.blockFormat().layoutDirection();
                // Only an explicit direction is tagged. The automatic direction, from dir="auto"
                // or from no dir at all, adds no prefix, which is why those rows read bare.
                const QString dir = direction == Qt::RightToLeft ? QStringLiteral("[rtl] ") : direction == Qt::LeftToRight ? QStringLiteral("[ltr] ") : QString();
                lines.append(dir + marker + text);
                // Clearing the marker means it prefixes only the first nonempty line after its
                // cell.
                marker.clear();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

private slots:
    // A short document is one block, written as one document was before.
    void shortDocumentsAreOneBlock_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // Each heading becomes a paragraph whose first class names its level, followed by the
        // element's own classes, as in "h2 important".
        QTest::newRow("headings as classed paragraphs")
            << "<h1>T</h1><h2 class=\"important\">A</h2><h3>B</h3>"
            << "<p class=\"h1\">T</p><p class=\"h2 important\">A</p><p class=\"h3\">B</p>";
        // A box at the top level stays a div. Inside a list item, as in the next row, the same box
        // becomes two nested tables: the outer cell carries the bar class and the inner cell the
        // fill.
        QTest::newRow("a box standing alone, for the dialogs to frame")
            << "<div class=\"highlight\"><strong>Note</strong> text</div>" << "<div class=\"highlight\"><strong>Note</strong> text</div>";
        QTest::newRow("a highlight box elsewhere with its bar")
            << "<ul><li><div class=\"highlight\"><strong>Note</strong> text</div></li></ul>"
            << "<p class=\"pen\">\u200B</p><ul class=\"item last\"><li><table class=\"box highlight-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight-bar\">"
               "<table class=\"highlight-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"highlight\">"
               "<strong>Note</strong> text</td></tr></table></td></tr></table></li></ul>";
        // A box class without a bar, like contact-info, gets a single table whose cell keeps the
        // box's class.
        QTest::newRow("a box without a bar elsewhere")
            << "<ul><li><div class=\"contact-info\">c</div></li></ul>"
            << "<p class=\"pen\">\u200B</p><ul class=\"item last\"><li><table class=\"box contact-info-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
               "<td class=\"contact-info\">c</td></tr></table></li></ul>";
        QTest::newRow("a styled span stays a span") << "<span class=\"important\">s</span>" << "<span class=\"important\">s</span>";
        // The newlines between tags vanish. Each li becomes its own one-item ul behind a pen
        // paragraph that holds only a zero-width space, and only the last ul carries the class
        // last.
        QTest::newRow("bullet list, every item a list of the renderer's own")
            << "<ul>\n<li>a</li>\n<li><strong>b</strong></li></ul>"
            << "<p class=\"pen\">\u200B</p><ul class=\"item\"><li>a</li></ul><p class=\"pen\">\u200B</p><ul class=\"item last\"><li><strong>b</strong></li></ul>";
        // Shared prefixes for numbered lists: a full-width table without spacing, and a 16 px
        // marker column, the width used for one-digit numbers.
        const QString list = "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">";
        const QString number = "<tr><td class=\"bullet number\" width=\"16\">";
        QTest::newRow("numbered list") << "<ol><li>a</li><li>b</li></ol>"
                                       << list + number + "1.</td><td class=\"li\">a</td></tr>" + number + "2.</td><td class=\"li\">b</td></tr></table>";
        // Text before the first item becomes a div of class li with no marker. In a numbered list,
        // as the next row shows, it gets an empty marker cell and uses up no number.
        QTest::newRow("text in a list outside its items is an item without a marker")
            << "<ul>Intro<li>a</li></ul>" << "<div class=\"li\">Intro</div><p class=\"pen\">\u200B</p><ul class=\"item last\"><li>a</li></ul>";
        QTest::newRow("and in a numbered list") << "<ol>Intro<li>a</li></ol>"
                                                << list + number + "</td><td class=\"li\">Intro</td></tr>" + number + "1.</td><td class=\"li\">a</td></tr></table>";
        // An li with no list around it gets no list treatment and passes through unchanged.
        QTest::newRow("an item outside a list stays as it is") << "<li>a</li>" << "<li>a</li>";
        // Every table becomes a full-width doc-table with padding 8 and border 1, with the table's
        // own classes after doc-table. The thead and tbody wrappers go, and each cell gains the
        // class cell.
        const QString table = "<table class=\"doc-table data-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\">";
        QTest::newRow("data table") << "<table class=\"data-table\"><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody></table>"
                                    << table + "<tr><th class=\"cell\">h</th></tr><tr><td class=\"cell\">d</td></tr></table>";
        // Loose text becomes cells in its place. The caption before the first row spans the two
        // columns of the widest row, and the row's own text becomes a cell before d.
        QTest::newRow("a caption and text outside the cells keep their place")
            << "<table class=\"data-table\">Caption<tr>row<td>d</td></tr></table>"
            << table + "<tr><td class=\"cell\" colspan=\"2\">Caption</td></tr><tr><td class=\"cell\">row</td><td class=\"cell\">d</td></tr></table>";
        // Inside a table cell, a bar box becomes a single table with the fill class and no bar
        // cell.
        const QString fillOnly = "<table class=\"box important-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"important\">i</td></tr></table>";
        QTest::newRow("inside a table a bar box keeps its fill without its bar")
            << "<table><tr><td><div class=\"important\">i</div></td><td>j</td></tr></table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"><tr><td class=\"cell\">" + fillOnly +
                   "</td><td class=\"cell\">j</td></tr></table>";
        // A one-cell table with a td becomes a div whose classes are cell plus the table's class.
        // A bar box inside it still takes the fill-only form.
        QTest::newRow("a table's lone cell is a div for the dialogs to frame, a box in it as in any cell")
            << "<table class=\"data-table\"><tbody><tr><td>a<div class=\"important\">i</div></td></tr></tbody></table>"
            << "<div class=\"cell data-table\">a" + fillOnly + "</div>";
        // With a th the lone-cell rule does not apply, and the grid is kept.
        QTest::newRow("a lone header cell stays a table")
            << "<table><tr><th>h</th></tr></table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"><tr><th class=\"cell\">h</th></tr></table>";
        // Each nested ol opens a further list table. nested is three levels of open item cells,
        // and ends closes them again.
        const QString numbered = list + number + "1.</td><td class=\"li\">";
        const QString nested = numbered.repeated(3);
        const QString ends = QStringLiteral("</td></tr></table>").repeated(3);
        // At the third table level the box stays a plain div instead of adding a fourth table,
        // unlike the top-level row earlier, where it becomes two tables.
        QTest::newRow("a box below the table levels stays a block")
            << "<ol><li><ol><li><ol><li><div class=\"important\">i</div></li></ol></li></ol></li></ol>"
            << nested + "<div class=\"important\">i</div>" + ends;
        // A fourth ol stays an ol inside the innermost item cell instead of becoming a list table.
        QTest::newRow("tables nest three deep, deeper numbered lists stay lists")
            << "<ol><li><ol><li><ol><li><ol><li>x</li></ol></li></ol></li></ol></li></ol>" << nested + "<ol><li>x</li></ol>" + ends;
        // Past the limit a table is flattened to its text. Each cell is followed by a space and
        // each row by <br/>, giving "a b" and then "c", with the item's "!" after them.
        QTest::newRow("deeper tables lose their markup")
            << "<ol><li><ol><li><ol><li><table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>!</li></ol></li></ol></li></ol>"
            << nested + "a b <br/>c <br/>!" + ends;
        // Bullet lists are ul elements rather than tables, so three of them still leave room for
        // the box's two-table bar form.
        QTest::newRow("bullet lists add no table level")
            << "<ul><li><ul><li><ul><li><div class=\"important\">i</div></li></ul></li></ul></li></ul>"
            << QStringLiteral("<p class=\"pen\">\u200B</p><ul class=\"item last\"><li>").repeated(3) +
                   "<table class=\"box important-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"important-bar\">"
                   "<table class=\"important-fill\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"important\">i"
                   "</td></tr></table></td></tr></table>" + QStringLiteral("</li></ul>").repeated(3);
        // References become the characters they stand for. An out-of-range code point becomes
        // U+FFFD, an unknown name has its ampersand escaped so it reads as written, and &amp;,
        // &lt; and &gt; stay escaped.
        QTest::newRow("references as the characters they stand for, markup characters escaped")
            << "<p>a &amp; b &lt;c&gt; &check; &#x110000; &bogus; 100&nbsp;kg</p>"
            << "<p>a &amp; b &lt;c&gt; \u2713 \uFFFD &amp;bogus; 100\u00A0kg</p>";
        QTest::newRow("line breaks and text kept") << "a &amp; b<br/>c" << "a &amp; b<br/>c";
        // The 130 x's get a zero-width space after every 64 characters, giving runs of 64, 64 and
        // 2. The short word after the space is untouched.
        QTest::newRow("a long word gets break opportunities")
            << "<p>" + QString(130, QLatin1Char('x')) + " y</p>"
            << "<p>" + QString(64, QLatin1Char('x')) + QChar(0x200B) + QString(64, QLatin1Char('x')) + QChar(0x200B) + "xx y</p>";
        // Ten repeats make one 80-letter word across tags. The break comes after eight repeats,
        // that is after 64 letters of text, and it falls between tags rather than inside one.
        const QString split = QStringLiteral("aaaa<b>aaaa</b>");
        QTest::newRow("a word split by inline tags gets break opportunities")
            << "<p>" + split.repeated(10) + "</p>" << "<p>" + split.repeated(8) + QChar(0x200B) + split.repeated(2) + "</p>";
    }
    void shortDocumentsAreOneBlock() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        // Expects exactly one block, whose html equals the expected string.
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
        // With "lorem " repeated 500 times, the first block closes the paragraph after a whole
        // word, and the second block reopens p with the next word.
        QTest::newRow("a paragraph as a paragraph") << "<p>" + words + "</p>" << "<p>lorem" << "lorem </p>";
        const QString sentences = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt. ").repeated(40);
        // With sentences available, the split falls after a sentence's end rather than at any
        // space.
        QTest::newRow("a paragraph of sentences where a sentence ends") << "<p>" + sentences + "</p>" << "<p>Lorem" << "incididunt. </p>";
        // The heading reopens as its classed paragraph, and the open em is closed at the block's
        // end and opened again at the start of the next block.
        QTest::newRow("a heading as a heading, its inline elements open again")
            << "<h2><em>" + words + "</em></h2>" << "<p class=\"h2\"><em>lorem" << "</em></p>";
        // The continued item's table takes margin-top 0 so it sits against the block before it,
        // and its marker cell is empty so the number is not repeated.
        QTest::newRow("an item in its own list, without its marker again")
            << "<ol><li>" + words + "</li><li>b</li></ol>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:0px\"><tr><td class=\"bullet number\" width=\"16\"></td>"
               "<td class=\"li\">lorem"
            << "</td></tr></table>";
        // A continued bullet item becomes a div of class li, which keeps the indent but drops the
        // bullet. The first block ends still inside the ul.
        QTest::newRow("a bullet item as a paragraph at its indent, without its marker")
            << "<ul><li>" + words + "</li><li>b</li></ul>" << "<div class=\"li\">lorem" << "</li></ul>";
        QTest::newRow("a box in its own box") << "<div class=\"highlight\">" + words + "</div>" << "<div class=\"highlight\">lorem" << "lorem </div>";
        // A three-column row splits in its long middle cell. The continuation row keeps the equal
        // 33.3333% widths and has an empty first cell, so the text stays in its column.
        const QString cell = QStringLiteral("<td class=\"cell\" width=\"33.3333%\">");
        QTest::newRow("a cell in its own column, beneath empty cells")
            << "<table><tr><td>a</td><td>" + words + "</td><td>c</td></tr></table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\" style=\"margin-top:0px\"><tr>" + cell +
                   "</td>" + cell + "lorem"
            << "</td></tr></table>";
        // Sixty short rows outgrow a block, so the table splits between rows, and the continuing
        // table starts with margin-top 0.
        QTest::newRow("a table in its own table, its margin between them given up")
            << "<table>" + QStringLiteral("<tr><td>lorem ipsum</td></tr>").repeated(60) + "</table>"
            << "<table class=\"doc-table\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\" style=\"margin-top:0px\"><tr>"
            << "</td></tr></table>";
        // When the split falls at a <br/>, the first block ends with that line's text and drops
        // the break.
        QTest::newRow("line breaks: a block ends where a line does")
            << "<p>" + QStringLiteral("lorem<br/>").repeated(400) + "</p>" << "<p>lorem" << "lorem</p>";
        // Fifty numbered items need two digits, hence the 23 px marker column in the continuation.
        QTest::newRow("a list of many items in blocks of whole items")
            << "<ol>" + QStringLiteral("<li>lorem</li>").repeated(50) + "</ol>"
            << "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:0px\"><tr><td class=\"bullet number\" width=\"23\">"
            << "</td></tr></table>";
        // Each bullet item is already its own ul, so a block simply ends after one of them and the
        // next block starts with a pen paragraph.
        QTest::newRow("and of bullets") << "<ul>" + QStringLiteral("<li>lorem</li>").repeated(100) + "</ul>"
                                        << "<p class=\"pen\">\u200B</p><ul class=\"item\"><li>lorem</li></ul>" << "<ul class=\"item\"><li>lorem</li></ul>";
    }
    void longPartsGoOnWhereTheyStood() {
        QFETCH(QString, html);
        QFETCH(QString, continued);
        QFETCH(QString, ended);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        // On failure the message gives the block count, so a document that did not split shows up
        // as 1.
        QVERIFY2(blocks.size() >= 2, qPrintable(QString::number(blocks.size())));
        // A block that goes on in a third gives up its bottom margin too.
        const QString second = QString(blocks[1].html).remove(QStringLiteral(";margin-bottom:0px")).remove(QStringLiteral(";margin-bottom:-2px"));
        QVERIFY2(second.startsWith(continued), qPrintable(second.left(300)));
        QVERIFY2(blocks[0].html.endsWith(ended), qPrintable(blocks[0].html.right(300)));
        // An empty string from shownWrong is the pass condition, and any other text is printed as
        // the failure message.
        const QString wrong = RendererLimits::shownWrong(html, blocks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A numbered list counts on from block to block, every block giving its markers the column
    // the largest number needs, so that the items line up.
    void aNumberedListCountsOnAcrossBlocks_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("width");
        // Marker columns widen by 7 px per digit: 16, 23 and 30 px for one, two and three digits.
        QTest::newRow("numbers of one digit") << 9 << 16;
        QTest::newRow("of two digits") << 40 << 23;
        QTest::newRow("of three digits, in many blocks") << 300 << 30;
    }
    void aNumberedListCountsOnAcrossBlocks() {
        QFETCH(int, items);
        QFETCH(int, width);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf("<ol>" + QStringLiteral("<li>lorem</li>").repeated(items) + "</ol>");
        const QString marker = QStringLiteral("<td class=\"bullet number\" width=\"%1\">").arg(width);
        // number runs across all blocks, so each block must carry on counting where the one before
        // stopped.
        int number = 0;
        for (const LegalRendering::Block &block : blocks) {
            // Every bullet cell in the block must be a marker cell of the expected width, so no
            // block uses a column narrower than the largest number needs.
            QCOMPARE(block.html.count(QStringLiteral("<td class=\"bullet")), block.html.count(marker));
            // Reads the text after each marker cell up to the next tag, such as "12.", and
            // requires it to be the next number in order.
            for (qsizetype at = block.html.indexOf(marker); at >= 0; at = block.html.indexOf(marker, at + 1))
                QCOMPARE(block.html.mid(at + marker.size()).section(QLatin1Char('<'), 0, 0), QStringLiteral("%1.").arg(++number));
        }
        // The final count catches items lost or repeated across blocks.
        QCOMPARE(number, items);
    }

    // What the renderer must lay out again for every change of format or line is bounded per
    // block too: inline elements past a share of the block's text lose their markup (their text
    // stays), and a block of short lines holds no more lines than its budget.
    void blocksBoundWhatTheRendererDoesMore_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("counted"); // what a block holds a bounded number of
        QTest::addColumn<int>("most");
        // The inline bound is kBlockCost / 64, but never below 24, plus one. Any kBlockCost under
        // 1536 therefore still allows 25 tags.
        const int inlines = std::max(24, int(LegalRendering::kBlockCost / 64)) + 1;
        // Each repeat opens both <b> and <i>; only <b> is counted.
        QTest::newRow("format changing every word") << "<p>" + QStringLiteral("<b>lorem</b> <i>ipsum</i> ").repeated(2000) + "</p>" << "<b>" << inlines;
        QTest::newRow("a word split by inline tags") << "<p>" + QStringLiteral("aaa<u>aaa</u>").repeated(2000) + "</p>" << "<u>" << inlines;
        QTest::newRow("format changing every word in a cell")
            << "<table><tr><td>" + QStringLiteral("<b>lorem</b> <i>ipsum</i> ").repeated(2000) + "</td></tr></table>" << "<b>" << inlines;
        // The line budget per block is kBlockCost divided by kLineCost, truncated to an int.
        const int lines = int(LegalRendering::kBlockCost / LegalRendering::kLineCost);
        QTest::newRow("line breaks") << "<p>" + QStringLiteral("a<br/>").repeated(3000) + "</p>" << "<br/>" << lines;
        // Each tiny paragraph is counted as a line, and so is each one-letter row in the next
        // case.
        QTest::newRow("tiny paragraphs") << QStringLiteral("<p>a</p>").repeated(3000) << "<p>" << lines;
        QTest::newRow("rows of one letter") << "<table>" + QStringLiteral("<tr><td>a</td></tr>").repeated(3000) + "</table>" << "<tr>" << lines;
    }
    void blocksBoundWhatTheRendererDoesMore() {
        QFETCH(QString, html);
        QFETCH(QString, counted);
        QFETCH(int, most);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        // Every input here is large enough to need at least two blocks, so the bound is checked
        // across a split.
        QVERIFY(blocks.size() >= 2);
        for (const LegalRendering::Block &block : blocks)
            QVERIFY2(block.html.count(counted) <= most, qPrintable(QString::number(block.html.count(counted))));
        const QString wrong = RendererLimits::shownWrong(html, blocks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void aFewInlineElementsKeepTheirMarkup() {
        const QString paragraph = QStringLiteral("<p>Read <strong>every</strong> clause of <em>these</em> terms, <a>here</a>.</p>");
        // Eight short paragraphs fit in one block and stay within the inline share, so all eight
        // strong and em tags keep their markup.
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
        // Eighty two-column rows after a header row make the table span several blocks.
        for (int i = 1; i <= 80; ++i)
            rows += QStringLiteral("<tr><td>Record %1</td><td>Kept for 24 hours</td></tr>").arg(i);
        const QString table = "<table><tr><th>Data</th><th>Kept for</th></tr>" + rows + "</table>";
        const QString html = "<p>Intro</p>" + table + "<p>End</p>";
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        // At least four blocks: the intro, two or more table blocks, and the end.
        QVERIFY(blocks.size() >= 4);
        QCOMPARE(blocks.first().html, "<p>Intro</p>");
        // Empty trailing, as for the paragraph before a frame in
        // framesStandingAloneHaveBlocksOfTheirOwn.
        QCOMPARE(blocks.first().trailing, "");
        QCOMPARE(blocks.last().html, "<p>End</p>");
        QVERIFY(!blocks.first().table && !blocks.last().table);
        // The margins every table block strictly between the first and last must carry.
        const QString ends = QStringLiteral(" border=\"1\" style=\"margin-top:0px;margin-bottom:-2px\">");
        // The first table block keeps its top margin below the intro, but it already has the
        // negative bottom margin.
        QVERIFY2(blocks[1].html.contains(QStringLiteral(" border=\"1\" style=\"margin-bottom:-2px\">")), qPrintable(blocks[1].html.left(300)));
        for (qsizetype i = 1; i < blocks.size() - 1; ++i) {
            const QString &block = blocks[i].html;
            QVERIFY(blocks[i].table);
            QVERIFY2(block.startsWith(QStringLiteral("<table class=\"doc-table\"")) && block.endsWith(QStringLiteral("</table>")), qPrintable(block.left(300)));
            // Each table block holds Record rows in 50% cells, so every block has the same two
            // column widths.
            QVERIFY2(block.contains(QStringLiteral("<tr><td class=\"cell\" width=\"50%\">Record")), qPrintable(block.left(300)));
            // No empty 50% cell appears, which shows that no row was split and then padded with
            // blank cells.
            QVERIFY2(!block.contains(QStringLiteral("width=\"50%\"></td>")), qPrintable(block.left(300)));
            // The first and last table blocks are exempt from the two-margin form, since each has
            // a table neighbour on one side only.
            QVERIFY2(i == 1 || i == blocks.size() - 2 || block.contains(ends), qPrintable(block.left(300)));
        }
        // Inside a list item the same table is still split, but no block sets the table flag.
        const QList<LegalRendering::Block> inItem = LegalRendering::blocksOf("<ul><li>" + table + "</li></ul>");
        QVERIFY(inItem.size() >= 2);
        QVERIFY(std::none_of(inItem.begin(), inItem.end(), [](const LegalRendering::Block &block) { return block.table; }));
        // A list going on has no grid to meet.
        const QList<LegalRendering::Block> list = LegalRendering::blocksOf("<ol>" + QStringLiteral("<li>lorem ipsum</li>").repeated(200) + "</ol>");
        QVERIFY(list.size() >= 2);
        // Unlike the -2 px of a table block, a numbered list that goes on ends its block with a
        // zero bottom margin.
        QVERIFY(list[0].html.contains(QStringLiteral("cellpadding=\"0\" style=\"margin-bottom:0px\">")));
    }

    void aRowOfTooManyCellsGoesOnInARowBelow() {
        const QList<LegalRendering::Block> blocks =
            LegalRendering::blocksOf("<table><tr>" + QStringLiteral("<td>c</td>").repeated(LegalRendering::kMaxColumns + 1) + "</tr></table>");
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].html.count(QStringLiteral("<tr>")), 2);
        // The first row ends at the limit, and the second row holds only the last cell.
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
        // kCellFrame is the box name that a lone cell's blocks carry in the box field.
        QTest::newRow("a table's lone cell") << "<table><tr><td>" + words + "</td></tr></table>" << LegalRendering::kCellFrame;
    }
    void framesStandingAloneHaveBlocksOfTheirOwn() {
        QFETCH(QString, frame);
        QFETCH(QString, box);
        // After the frame come a paragraph followed by a list, which share one block; a
        // contact-info box short enough for one block; and a lone-cell table inside a list item.
        const QString html = "<p>Intro</p>" + frame + "<p>End</p><ul><li>a</li></ul><div class=\"contact-info\">c</div>"
                             "<ul><li><table><tr><td>c</td></tr></table></li></ul>";
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        // The six blocks: intro, the frame in two blocks, End with the list, the contact-info box,
        // and the list with its table.
        QCOMPARE(blocks.size(), 6);
        QCOMPARE(blocks[0].html, "<p>Intro</p>");
        QCOMPARE(blocks[0].trailing, "");
        // The long frame fills exactly blocks 1 and 2. The first is marked as the start and the
        // second as the end.
        for (qsizetype i = 1; i <= 2; ++i) {
            QCOMPARE(blocks[i].box, box);
            QCOMPARE(blocks[i].boxStarts, i == 1);
            QCOMPARE(blocks[i].boxEnds, i == 2);
            QVERIFY(blocks[i].html.startsWith(QStringLiteral("<div class=\"%1\">").arg(box)));
            // The lone cell is written as a div like the box, so no table markup appears in its
            // blocks.
            QVERIFY(!blocks[i].html.contains(QStringLiteral("<table")));
        }
        QCOMPARE(blocks[3].box, "");
        QCOMPARE(blocks[3].leading, "p");
        // The trailing "list" here, against the intro's empty trailing, is how a list gives the
        // box below it a margin while a paragraph gives none.
        QCOMPARE(blocks[3].trailing, "list");
        QCOMPARE(blocks[4].box, "contact-info");
        // A box that fits one block both starts and ends in it.
        QVERIFY(blocks[4].boxStarts && blocks[4].boxEnds);
        QCOMPARE(blocks[5].box, "");
        // Inside a list item the lone cell stays a doc-table.
        QVERIFY(blocks[5].html.contains(QStringLiteral("<table class=\"doc-table\"")));
        const QString wrong = RendererLimits::shownWrong(html, blocks);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The margins of the paragraphs two rows meet with are the room between them.
    void rowsNameTheParagraphsTheyMeetWith() {
        const QString words = QStringLiteral("lorem ipsum ").repeated(120);
        // A heading, two paragraphs of 120 word pairs each, a paragraph three times as long, and
        // then an h3, wrapped by LegalBlockModel as rows.
        const LegalBlockModel rows(LegalRendering::blocksOf(
            "<h2>Title</h2>" + QStringLiteral("<p>%1</p>").arg(words).repeated(2) + "<p>" + words.repeated(3) + "</p><h3>End</h3>"));
        // Row 0 holds the heading and the first paragraph, row 1 the second paragraph and the
        // start of the third, and rows 2 and 3 carry on the third, with the h3 ending row 3.
        QCOMPARE(rows.rowCount(), 4);
        // Reads a role of a row through the model's data() as a string.
        const auto field = [&](int row, LegalBlockModel::Role role) { return rows.data(rows.index(row), role).toString(); };
        QCOMPARE(field(0, LegalBlockModel::Leading), "h2");
        QCOMPARE(field(0, LegalBlockModel::Before), "");
        // The second paragraph did not fit beside the first; the third, longer than any block,
        // starts beside the second and goes on.
        QCOMPARE(field(1, LegalBlockModel::Before), "p");
        QCOMPARE(field(1, LegalBlockModel::Leading), "p");
        // A continued row starts in the middle of a paragraph, so it names no paragraph before it
        // and none leading.
        QCOMPARE(field(2, LegalBlockModel::Before), "");
        QCOMPARE(field(2, LegalBlockModel::Leading), "");
        QCOMPARE(field(3, LegalBlockModel::Before), "");
        QCOMPARE(field(3, LegalBlockModel::Leading), "");
        QVERIFY(rows.htmlAt(3).endsWith(QStringLiteral("<p class=\"h3\">End</p>")));
    }

    // A document reads in the dialogs as an HTML renderer shows it: its words apart where an
    // element the subset has not separates them, its clause numbers, its lines and its
    // direction as it writes them, its references read as a browser reads them and without
    // what it hides.
    void readsAsARendererShowsIt_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        // Elements dropped or flattened keep the separation a renderer gives them.
        QTest::newRow("a definition list") << "<dl><dt>Service</dt><dd>means the VPN.</dd></dl>" << "Service\nmeans the VPN.";
        // Text around a section becomes separate lines, as a browser breaks around a block
        // element.
        QTest::newRow("a section between texts") << "Intro<section>Body</section>End" << "Intro\nBody\nEnd";
        // Text after a closing div starts a new line, and so does an inline element after one.
        // Inside a cell, text after a div also gets a line of its own.
        QTest::newRow("text and inline elements after a div") << "<div>Intro</div>End<div>a</div><b>b</b><table><tr><td><div>c</div>d</td></tr></table>" << "Intro\nEnd\na\nb\nc\nd";
        QTest::newRow("an article's header and footer") << "<article><header>Part one</header><footer>Part two</footer></article>" << "Part one\nPart two";
        QTest::newRow("an address, a figure and its caption")
            << "<address>Main Street 1</address><figure>Chart<figcaption>Caption</figcaption></figure>" << "Main Street 1\nChart\nCaption";
        QTest::newRow("a rule") << "Alpha.<hr>Beta" << "Alpha.\n---\nBeta";
        // A div inside a span still breaks the line.
        QTest::newRow("a div inside a line") << "<p>inside<span><div>inline</div></span></p>" << "inside\ninline";
        // kMaxDepth open spans put everything after them past the sanitiser's depth limit, where
        // elements are flattened.
        const QString deep = QStringLiteral("<span>").repeated(HtmlSanitizer::kMaxDepth);
        QTest::newRow("blocks flattened past the depth limit")
            << deep + "<div>Alpha.</div><div><div>Beta</div></div>Gamma" << "Alpha.\nBeta\nGamma";
        // Flattened cells are separated by a space.
        QTest::newRow("cells flattened past the depth limit") << deep + "<table><tr><td>a</td><td>b</td></tr></table>" << "a b";
        // Flattened inline tags add no separation, so "in" and "line" join as written.
        QTest::newRow("inline elements flattened stay in the line") << deep + "<b>in</b><i>line</i> <font>te</font>xt" << "inline text";
        // menu items show with the bullet marker, as a ul's items do.
        QTest::newRow("a menu is a list") << "<menu><li>One</li><li>Two</li></menu>" << "\u2022 One\n\u2022 Two";
        // Clause numbers.
        QTest::newRow("a list starting at 5") << "<ol start=\"5\"><li>Scope</li><li>Term</li></ol>" << "5. Scope\n6. Term";
        // value sets the item's number, and later items count on from it: 9, then 10.
        QTest::newRow("an item's value, the next counting on")
            << "<ol><li>a</li><li value=\"9\">b</li><li>c</li></ol>" << "1. a\n9. b\n10. c";
        QTest::newRow("letters") << "<ol type=\"a\"><li>x</li><li>y</li></ol>" << "a. x\nb. y";
        // Capitals carry on past Z as two letters: 26 is Z and 27 is AA.
        QTest::newRow("capitals past z") << "<ol type=\"A\" start=\"26\"><li>x</li><li>y</li></ol>" << "Z. x\nAA. y";
        QTest::newRow("roman numerals") << "<ol type=\"i\" start=\"3\"><li>x</li><li>y</li></ol>" << "iii. x\niv. y";
        // 1999 is M, CM, XC and IX.
        QTest::newRow("capital roman numerals") << "<ol type=\"I\" start=\"1999\"><li>x</li></ol>" << "MCMXCIX. x";
        // Zero has no letter, so it shows as a digit, and counting goes on to a.
        QTest::newRow("letters below one fall back to digits") << "<ol type=\"a\" start=\"0\"><li>x</li><li>y</li></ol>" << "0. x\na. y";
        // Without a start, reversed counts down from the item count: three items give 3, 2 and 1.
        QTest::newRow("reversed") << "<ol reversed><li>a</li><li>b</li><li>c</li></ol>" << "3. a\n2. b\n1. c";
        QTest::newRow("reversed from a start") << "<ol reversed start=\"10\"><li>a</li><li>b</li></ol>" << "10. a\n9. b";
        // A start that does not parse falls back to 1.
        QTest::newRow("a start not a number") << "<ol start=\"five\"><li>a</li></ol>" << "1. a";
        // The attribute's reference is resolved before the number is parsed.
        QTest::newRow("a start written as a reference") << "<ol start=\"&#55;\"><li>a</li></ol>" << "7. a";
        QStringList clauses;
        // Three hundred long items counting down from 305 to 6 span several blocks. Each expected
        // line carries its own number, so the count must carry across block boundaries.
        for (int number = 305; number > 5; --number)
            clauses.append(QStringLiteral("%1. Clause %1 of the terms, long enough to fill a line or two of the dialog.").arg(number));
        QString items;
        for (int number = 305; number > 5; --number)
            items += QStringLiteral("<li>Clause %1 of the terms, long enough to fill a line or two of the dialog.</li>").arg(number);
        QTest::newRow("numbers carried on across blocks") << "<ol reversed start=\"305\">" + items + "</ol>" << clauses.join(QLatin1Char('\n'));
        // Preformatted text.
        QTest::newRow("a preformatted schedule")
            << "<pre>\nData      Kept\r\nLogs      24 h\nPayments  7 years\n</pre><p>After</p>"
            << "Data      Kept\nLogs      24 h\nPayments  7 years\nAfter";
        // Preformatted text still wraps at the row width; otherwise shownText would fail on a line
        // wider than 380 px.
        QTest::newRow("a long preformatted line wraps")
            << "<pre>" + QStringLiteral("word ").repeated(60) + QString(100, QLatin1Char('x')) + "</pre>"
            << QStringLiteral("word ").repeated(60) + QString(100, QLatin1Char('x'));
        QTest::newRow("preformatted text keeps its blank lines and inline elements")
            << "<pre>a\n\n  <b>b</b>  c</pre>" << "a\n\n  b  c";
        // Character references without their ";".
        QTest::newRow("legacy names without a semicolon") << "<p>&copy 2026, R&amp D, 5 &lt 6 &gt 4</p>" << "\u00A9 2026, R& D, 5 < 6 > 4";
        QTest::newRow("the longest legacy name that fits") << "<p>&notin &notit; &copyright</p>" << "\u00ACin \u00ACit; \u00A9right";
        // A numeric reference runs to the first character that is not a digit of its base, so
        // &#x41B takes all of 41B. 99999999 is out of range and gives U+FFFD.
        QTest::newRow("numbers without a semicolon") << "<p>&#169 2026 &#x41 B &#x41B &#99999999 x</p>" << "\u00A9 2026 A B \u041B \uFFFD x";
        // Names outside the legacy set need their ";" and stay as written, while &amp; is escaped
        // markup that reads as "&".
        QTest::newRow("names that need their semicolon stay as written") << "<p>&check &bogus &amp;</p>" << "&check &bogus &";
        // Direction.
        const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
        // dir on the html element reaches the heading, the paragraph and the list item.
        QTest::newRow("a document's direction reaches every block")
            << "<html dir=\"rtl\"><body><h1>" + hebrew + "</h1><p>" + hebrew + " 24.</p><ul><li>" + hebrew + "</li></ul></body></html>"
            << "[rtl] " + hebrew + "\n[rtl] " + hebrew + " 24.\n[rtl] \u2022 " + hebrew;
        // dir is matched regardless of case. ltr is tagged explicitly, while auto and a missing
        // dir stay untagged.
        QTest::newRow("a paragraph's and a list's")
            << "<p dir=\"rtl\">" + hebrew + ".</p><ol dir=\"RTL\"><li>" + hebrew + "</li></ol><p dir=\"ltr\">a</p><p dir=\"auto\">b</p><p>c</p>"
            << "[rtl] " + hebrew + ".\n[rtl] 1. " + hebrew + "\n[ltr] a\nb\nc";
        // An inner paragraph's dir overrides the body's.
        QTest::newRow("a paragraph of the other direction inside")
            << "<body dir=\"rtl\"><p>" + hebrew + "</p><p dir=\"ltr\">Terms</p></body>" << "[rtl] " + hebrew + "\n[ltr] Terms";
        // Hidden text.
        QTest::newRow("hidden") << "<p>Shown</p><p hidden>Secret</p><p>After</p>" << "Shown\nAfter";
        // display:none is found among other declarations, regardless of case, spaces or
        // !important, and also in an unquoted attribute.
        QTest::newRow("display none") << "<p>a<span style=\"color: red; DISPLAY : none !important\">Secret</span>b</p><div style=display:none><p>x</p></div>"
                                      << "ab";
        // The whole hidden subtree goes, including the nested div and the text after it.
        QTest::newRow("a hidden element holding one of its name") << "<div hidden><div>a</div>b</div>c" << "c";
        // An unclosed hidden p ends where the next p starts, so only the second paragraph shows.
        QTest::newRow("a hidden paragraph left open ends where the next starts") << "<p hidden>Secret<p>Visible</p>" << "Visible";
        QTest::newRow("a hidden item left open") << "<ul><li hidden>Secret<li>Visible</ul>After" << "\u2022 Visible\nAfter";
        // An unclosed hidden span ends with the div around it, so the text after the div shows.
        QTest::newRow("a hidden element left open ends with the one it stands in")
            << "<div><span hidden>Secret</div>After" << "After";
        // A dialog shows only when it has the open attribute.
        QTest::newRow("a dialog not open") << "<dialog>Secret</dialog><dialog open>Shown</dialog>" << "Shown";
        // details shows as open, with its first summary moved to the front and any later summary
        // left in place.
        QTest::newRow("details open, its summary first")
            << "<details><p>Body</p><summary>Title</summary><summary>Second</summary></details>" << "Title\nBody\nSecond";
    }
    void readsAsARendererShowsIt() {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QCOMPARE(shownText(html), shown);
    }

    // A direction reaches every block an element goes on in.
    void aDirectionReachesEveryBlock_data() {
        QTest::addColumn<QString>("html");
        // Two thousand words make sure there are several blocks. The list and table rows take a
        // 200-character slice of them for each item or cell.
        const QString words = QStringLiteral("\u05E9\u05DC\u05D5\u05DD ").repeated(2000);
        QTest::newRow("a paragraph") << "<p dir=\"rtl\">" + words + "</p>";
        QTest::newRow("a document") << "<body dir=\"rtl\"><h2>a</h2><p>" + words + "</p><div class=\"important\">" + words + "</div></body>";
        QTest::newRow("a list") << "<ol dir=\"rtl\">" + ("<li>" + words.left(200) + "</li>").repeated(40) + "</ol>";
        QTest::newRow("a table") << "<table dir=\"rtl\">" + ("<tr><td>" + words.left(200) + "</td><td>b</td></tr>").repeated(40) + "</table>";
    }
    void aDirectionReachesEveryBlock() {
        QFETCH(QString, html);
        const QStringList lines = shownText(html).split(QLatin1Char('\n'));
        // More than two blocks, so that at least one block that both continues and is continued is
        // checked.
        QVERIFY(LegalRendering::blocksOf(HtmlSanitizer::sanitize(html)).size() > 2);
        // Every shown line, continuations included, must carry the rtl tag.
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QLatin1String("[rtl] ")), qPrintable(line.left(20)));
    }

    // Breaks fall between characters, by the platform's rules, whatever the script: long runs
    // of each without white space, and no-break spaces.
    void breaksFallBetweenCharacters_data() {
        QTest::addColumn<QString>("run");
        // Each run holds clusters that a split must not cut: code points beyond the BMP, combining
        // marks, joined sequences, regional-indicator pairs, scripts written without spaces and
        // no-break spaces.
        QTest::newRow("emoji") << QStringLiteral("\U0001F600\U0001F44D\U0001F3FD");
        QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308\u0323");
        QTest::newRow("joined emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        QTest::newRow("flags") << QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7");
        QTest::newRow("Thai") << QStringLiteral("\u0E01\u0E48\u0E32\u0E19\u0E49\u0E33\u0E17\u0E35\u0E48\u0E2A\u0E38\u0E14");
        QTest::newRow("Devanagari clusters") << QStringLiteral("\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F");
        QTest::newRow("no-break spaces") << QStringLiteral("100\u00A0kg\u00A0");
        // References count as the characters they stand for, so a break must never fall inside
        // one.
        QTest::newRow("references") << QStringLiteral("&amp;&#x1F600;&nbsp;");
    }
    void breaksFallBetweenCharacters() {
        QFETCH(QString, run);
        // Each run is tried twice: once with no spaces at all, which forces breaks inside the run,
        // and once with a space after each repeat.
        for (const QString &html : {"<p>" + run.repeated(1000) + "</p>", "<p>" + (run + QLatin1Char(' ')).repeated(1000) + "</p>"}) {
            const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
            QVERIFY(blocks.size() >= 2);
            const QString wrong = RendererLimits::shownWrong(html, blocks);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }
};

// QTEST_MAIN provides the GUI application that QTextDocument layout in shownText needs.
QTEST_MAIN(LegalRenderingTest)
#include "tst_legalrendering.moc"
