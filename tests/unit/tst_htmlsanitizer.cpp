/*
 * Data-driven Qt tests pin down how HtmlSanitizer turns backend HTML into the markup the legal
 * dialogs show, and what RendererLimits::shownWrong accepts of the rendered blocks. Each `_data`
 * slot fills a table whose rows QtTest feeds one by one to the slot of the same name without the
 * suffix. That slot makes one call and compares it with the expected column as an exact string, so
 * attribute order, quoting and case are all part of each expectation. The last pair chains
 * sanitize, LegalRendering::blocksOf and shownWrong over every HostileLegalHtml shape. No state is
 * shared between slots or rows.
 */
#include "app/account/characterreferences.h"
#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"
#include "backend/hostilelegalhtml.h"
#include "support/rendererlimits.h"

#include <QtTest>

// The legal documents come from the backend: only their formatting survives.
class HtmlSanitizerTest : public QObject {
    Q_OBJECT

private slots:
    // Each row holds a raw input and the exact sanitised output; a row's name states the rule it
    // pins.
    void sanitize_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("formatting kept") << "<h1>T</h1><h2>A</h2><h3>B</h3><p>x <strong>y</strong> <em>z</em></p>"
                                            "<ul><li>1</li></ul><ol><li>2</li></ol>"
                                         << "<h1>T</h1><h2>A</h2><h3>B</h3><p>x <strong>y</strong> <em>z</em></p>"
                                            "<ul><li>1</li></ul><ol><li>2</li></ol>";
        // Every attribute goes, quoted or not, including a style that would fetch a remote image.
        QTest::newRow("attributes dropped")
            << "<p style=\"background:url(http://x/a.png)\" onclick=\"steal()\" id=a>t</p>" << "<p>t</p>";
        // Only known class names survive, in their original order: "important evil highlight"
        // keeps "important highlight", and the onmouseover handler is dropped.
        QTest::newRow("styled classes kept")
            << "<div class=\"important evil highlight\" onmouseover=x>n</div><table class=\"data-table\"><tr><th>h</th><td>d</td></tr></table>"
            << "<div class=\"important highlight\">n</div><table class=\"data-table\"><tr><th>h</th><td>d</td></tr></table>";
        // The href is removed whatever its scheme, so a javascript: and an https: link both keep
        // only their text.
        QTest::newRow("link shown without address")
            << "<a href=\"javascript:alert(1)\">go</a> <a href=https://x.example>site</a>" << "<a>go</a> <a>site</a>";
        // Script and style are dropped with their content, including text that looks like a tag,
        // and the uppercase SCRIPT is matched too.
        QTest::newRow("script and style with content")
            << "<p>a</p><script>document.write('<p>b</p>')</script><style>p{color:red}</style><SCRIPT src=x></SCRIPT>c"
            << "<p>a</p>c";
        // The iframe and object lose their content along with the tag, while the trailing "e"
        // after the void embed survives.
        QTest::newRow("embedded documents")
            << "<iframe src=\"http://x/\"><p>in</p></iframe><object data=\"x.swf\"><p>o</p></object><embed src=\"y\">e"
            << "e";
        QTest::newRow("images and remote resources")
            << "<img src=\"http://x/a.png\"><link rel=\"stylesheet\" href=\"http://x/s.css\"><meta http-equiv=refresh content=\"0;url=http://x\"><svg><image href=\"http://x/i.png\"/></svg>t"
            << "t";
        // Wrapper and unknown tags are unwrapped, but section becomes a div so its text still
        // starts a block.
        QTest::newRow("unknown elements unwrapped, a block kept as a block")
            << "<html><body><section><font color=red>t</font></section></body></html>" << "<div>t</div>";
        // The output order of attributes is fixed (dir before value) and values are lowercased.
        // start " 5x" is trimmed to 5 while start "x" is dropped; type "a" is kept and "b"
        // dropped; a negative value survives.
        QTest::newRow("list numbers kept, checked")
            << "<ol start=\" 5x\" TYPE=a reversed class=evil><li value='9' dir=RTL>a</li></ol><ol type=b start=x><li value=-2>b</li></ol>"
            << "<ol start=\"5\" type=\"a\" reversed=\"reversed\"><li dir=\"rtl\" value=\"9\">a</li></ol><ol><li value=\"-2\">b</li></ol>";
        QTest::newRow("a direction only of the three") << "<p dir=\"sideways\">x</p><p dir=auto>y</p>" << "<p>x</p><p dir=\"auto\">y</p>";
        // The direction on html outlives the html tag as a div that wraps the body.
        QTest::newRow("a document's direction as a div") << "<html dir=rtl><body><p>x</p></body></html>" << "<div dir=\"rtl\"><p>x</p></div>";
        // The line feed right after pre is dropped, and both \r\n and a lone \r become \n.
        QTest::newRow("preformatted text, its first line feed and line ends") << "<pre>\r\na\r\nb\rc</pre>" << "<pre>a\nb\nc</pre>";
        // Hex is rewritten as decimal: 0x41B = 4·256 + 1·16 + 11 = 1051.
        QTest::newRow("references written with their semicolon") << "&copy 1 &#169 2 &#x41B" << "&copy; 1 &#169; 2 &#1051;";
        QTest::newRow("head dropped") << "<html><head><title>T</title><base href=http://x/></head><body><p>b</p></body></html>"
                                      << "<p>b</p>";
        // The img inside the comment never becomes markup.
        QTest::newRow("comments and declarations") << "<!DOCTYPE html><!-- <img src=http://x/> --><?xml x?><p>t</p>"
                                                   << "<p>t</p>";
        // A known reference is passed through as written, while the unknown &bogus has its
        // ampersand escaped.
        QTest::newRow("text escaped, references kept") << "a < b > c & d &amp; &#169; &copy; &bogus"
                                                       << "a &lt; b &gt; c &amp; d &amp; &#169; &copy; &amp;bogus";
        // The unclosed tag turns into escaped text, and the open p is closed at the end.
        QTest::newRow("unclosed tag is text") << "<p>a <img src='http://x/" << "<p>a &lt;img src='http://x/</p>";
        // A new li does not close the one before, so the two items nest and both close before the
        // ul.
        QTest::newRow("left open closed") << "<ul><li>a<li>b</ul><p><strong>c" << "<ul><li>a<li>b</li></li></ul><p><strong>c</strong></p>";
        QTest::newRow("stray closing dropped") << "</p>t</div>" << "t";
        // The dropped-element skip counts nesting, so the inner </script> does not end the skip
        // and "x" is dropped too.
        QTest::newRow("nested dropped element") << "<script><script></script>x</script>y" << "y";
        // All break forms come out as <br/>; a closing </br> produces nothing.
        QTest::newRow("line breaks") << "a<br>b<br/>c</br>" << "a<br/>b<br/>c";
        QTest::newRow("single quotes") << "<a href='javascript:x()' class='highlight'>s</a>" << "<a class=\"highlight\">s</a>";
        // A > inside a quoted value does not end the tag.
        QTest::newRow("quoted greater-than") << "<p title=\"a>b\">t</p>" << "<p>t</p>";
        // An unclosed quote turns everything from that tag to the end into escaped text.
        QTest::newRow("unclosed quote is text") << "<p>a</p><b title=\"x>y<i>z</i>" << "<p>a</p>&lt;b title=\"x&gt;y&lt;i&gt;z&lt;/i&gt;";
        // The "x" inside the script stays dropped, but from the unclosed tag onward everything is
        // escaped text.
        QTest::newRow("unclosed tag inside a dropped element: the rest is text") << "a<script>x<b " << "a&lt;b ";
        QTest::newRow("unclosed quote inside a dropped element: the rest is text")
            << "<noscript><a title=\"x></noscript><p>rest</p>" << "&lt;a title=\"x&gt;&lt;/noscript&gt;&lt;p&gt;rest&lt;/p&gt;";
        // The form tag itself vanishes, and the unclosed quote in the input makes the rest escaped
        // text.
        QTest::newRow("unclosed quote inside a form") << "<p>a</p><form><input value='x></form>b"
                                                      << "<p>a</p>&lt;input value='x&gt;&lt;/form&gt;b";
        // The caption tag is unwrapped, so its text stays inside the table.
        QTest::newRow("a caption's text stays in its table")
            << "<table><caption>C</caption><tr><td>d</td></tr></table>" << "<table>C<tr><td>d</td></tr></table>";
        QTest::newRow("class split on any white space") << "<div class=\"x\timportant\nhighlight\">n</div>"
                                                        << "<div class=\"important highlight\">n</div>";
        // Forty letters exceed the length a reference may have, so the ampersand is escaped.
        QTest::newRow("long reference not kept") << "&" + QString(40, QLatin1Char('a')) + ";" << "&amp;" + QString(40, QLatin1Char('a')) + ";";
        // Forty nested divs, more than kMaxDepth. The surplus open and close tags both vanish, so
        // "after" still lands at the top level.
        const QString deep = QStringLiteral("<div>").repeated(40) + "t" + QStringLiteral("</div>").repeated(40) + "<p>after</p>";
        QTest::newRow("nesting beyond the limit flattened")
            << deep << QStringLiteral("<div>").repeated(HtmlSanitizer::kMaxDepth) + "t" +
                           QStringLiteral("</div>").repeated(HtmlSanitizer::kMaxDepth) + "<p>after</p>";
        // At full depth the b is flattened, and its </b> must not pop one of the ul. That leaves
        // kMaxDepth − 1 closings after "y" to match exactly.
        QTest::newRow("flattened closing tags do not close outer ones")
            << QStringLiteral("<ul>").repeated(HtmlSanitizer::kMaxDepth) + "<b>x</b></ul>y" + QStringLiteral("</ul>").repeated(HtmlSanitizer::kMaxDepth - 1)
            << QStringLiteral("<ul>").repeated(HtmlSanitizer::kMaxDepth) + "x</ul>y" + QStringLiteral("</ul>").repeated(HtmlSanitizer::kMaxDepth - 1);
    }
    // An exact string comparison, so any change in escaping or attribute order fails the row.
    void sanitize() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::sanitize(html), expected);
    }

    void plainTextAsHtml_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A single newline becomes <br/> and a blank line starts a new block. In these rows
        // "Title" becomes h2 while "A sentence." stays a paragraph.
        QTest::newRow("heading, paragraphs and breaks") << "Title\n\nline 1\nline 2\n\nA sentence."
                                                        << "<h2>Title</h2><p>line 1<br/>line 2</p><p>A sentence.</p>";
        // "-", "*" and U+2022 all start list items, and the marker with its space is removed.
        QTest::newRow("bullets") << "Information We Collect\n\n- Account information (email)\n- Device information\n* x\n\u2022 y"
                                 << "<h2>Information We Collect</h2><ul><li>Account information (email)</li><li>Device information</li>"
                                    "<li>x</li><li>y</li></ul>";
        // Bullet lines need no blank line around them to end the paragraph before them or start
        // the one after.
        QTest::newRow("bullets between lines") << "Intro:\n- a\n- b\nOutro" << "<p>Intro:</p><ul><li>a</li><li>b</li></ul><p>Outro</p>";
        QTest::newRow("markup escaped") << "<img src=http://x/> & co." << "<p>&lt;img src=http://x/&gt; &amp; co.</p>";
        QTest::newRow("windows line ends") << "a.\r\n\r\nb." << "<p>a.</p><p>b.</p>";
        // Empty input yields an empty string, not an empty paragraph.
        QTest::newRow("empty") << "" << "";
    }
    void plainTextAsHtml() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::plainTextAsHtml(text), expected);
    }

    // What a reader sees of a character reference.
    void referencesReadAsTheStandardHasThem_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("text");
        QTest::newRow("named") << "&amp;" << "&";
        QTest::newRow("named, beyond the renderer's own") << "&check;" << "\u2713";
        QTest::newRow("a line feed") << "&NewLine;" << "\n";
        // A single name can expand to two code points: here a base character plus a combining
        // slash.
        QTest::newRow("two characters") << "&NotEqualTilde;" << "\u2242\u0338";
        // A code point outside the first plane is stored in the QString as a surrogate pair.
        QTest::newRow("beyond the first plane") << "&Afr;" << "\U0001D504";
        // An unknown name decodes to itself, though referenceLength still spans all of it.
        QTest::newRow("unknown: as written") << "&bogus;" << "&bogus;";
        QTest::newRow("case matters") << "&AMP;" << "&";
        QTest::newRow("decimal") << "&#169;" << "\u00A9";
        QTest::newRow("hexadecimal") << "&#x1F600;" << "\U0001F600";
        // Decimal 150 lies in the 128–159 range, which reads as the Windows-1252 character (an en
        // dash) rather than a control code.
        QTest::newRow("the Windows code page") << "&#150;" << "\u2013";
        // Past U+10FFFF, zero and lone surrogates all read as the replacement character U+FFFD.
        QTest::newRow("beyond Unicode") << "&#x110000;" << "\uFFFD";
        QTest::newRow("far beyond") << "&#9999999;" << "\uFFFD";
        QTest::newRow("zero") << "&#0;" << "\uFFFD";
        QTest::newRow("a surrogate") << "&#xD800;" << "\uFFFD";
    }
    void referencesReadAsTheStandardHasThem() {
        QFETCH(QString, reference);
        QFETCH(QString, text);
        // referenceLength must consume exactly the whole reference, neither stopping short nor
        // running past it.
        QCOMPARE(HtmlSanitizer::referenceLength(reference), reference.size());
        QCOMPARE(CharacterReferences::decoded(reference), text);
    }

    // The check of what the dialogs show sees each fault.
    void checkSeesEachFault_data() {
        // "safe" is sanitised HTML and "blocks" is how it was rendered; an empty fault means the
        // rendering passes.
        QTest::addColumn<QString>("safe");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QString>("fault");
        // The table shape a list item is rendered as: a bullet cell followed by the item's cell,
        // which the rows complete.
        const QString list = "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"bullet\" width=\"16\">";
        QTest::newRow("text lost") << "<p>ab</p>" << QStringList{"<p>a</p>"} << "text read back differs at 1 of 2: \"a\" for \"ab\"";
        // The bullet cell's marker is not counted as text, so it cannot hide the missing "b".
        QTest::newRow("a marker makes up for no text")
            << "<ul><li>ab</li></ul>" << QStringList{list + "\u2022</td><td class=\"li\">a</td></tr></table>"}
            << "text read back differs at 1 of 2: \"a\" for \"ab\"";
        QTest::newRow("a surrogate pair split between blocks")
            << "<p>\U0001F600</p>" << QStringList{"<p>" + QString(QChar(0xD83D)) + "</p>", "<p>" + QString(QChar(0xDE00)) + "</p>"} << "a break inside a surrogate pair at 1";
        // A zero-width space placed between "e" and its combining accent splits one grapheme.
        QTest::newRow("a break before a combining mark")
            << "<p>e\u0301</p>" << QStringList{"<p>e\u200B\u0301</p>"} << "a break inside a grapheme at 1: \"e\u0301\"";
        // After "100" and the no-break space, a zero-width space at index 4 breaks where the text
        // must join.
        QTest::newRow("a break beside a no-break space")
            << "<p>100&nbsp;kg</p>" << QStringList{"<p>100\u00A0\u200Bkg</p>"} << "a break beside a character that joins at 4: \"100\u00A0kg\"";
        // Sixty-five letters with no break opportunity exceed the allowed run, reported from index
        // 0.
        QTest::newRow("a word too long") << "<p>" + QString(65, QLatin1Char('w')) + "</p>" << QStringList{"<p>" + QString(65, QLatin1Char('w')) + "</p>"}
                                         << "a run of 65 graphemes without a break at 0";
        const QString cells = QStringLiteral("<td>c</td>").repeated(200);
        QTest::newRow("a block of too many cells") << "<table><tr>" + cells + "</tr></table>" << QStringList{"<table><tr>" + cells + "</tr></table>"}
                                                   << "block 0: 200 cells";
        const QString text = "<p>" + QStringLiteral("a ").repeated(3000) + "</p>";
        QTest::newRow("a block too long") << text << QStringList{text} << "block 0: 3000 characters";
        // Four tables, each nested in the previous one's cell.
        const QString deep = QStringLiteral("<table><tr><td>").repeated(4) + "x" + QStringLiteral("</td></tr></table>").repeated(4);
        QTest::newRow("tables too deep") << deep << QStringList{deep} << "block 0: tables 4 deep";
        // A correct rendering yields an empty string, with &amp; in the blocks read back as the
        // same text as in the source.
        QTest::newRow("whole") << "<p>a &amp; b</p><ul><li>c</li></ul>"
                               << QStringList{"<p>a &amp; b</p>", list + "\u2022</td><td class=\"li\">c</td></tr></table>"} << "";
    }
    void checkSeesEachFault() {
        QFETCH(QString, safe);
        QFETCH(QStringList, blocks);
        QFETCH(QString, fault);
        QList<LegalRendering::Block> shown;
        // Only the HTML is under test; the Block's other two members are left empty.
        for (const QString &html : blocks)
            shown.append(LegalRendering::Block{html, {}, {}});
        QCOMPARE(RendererLimits::shownWrong(safe, shown), fault);
    }

    // Damaged and hostile documents up to the size a reader accepts: one pass each, then the
    // blocks, each within its limits, that show every character of the sanitised text. How
    // fast is scripts/bench's.
    void hostileShapesShowEveryCharacterInBoundedBlocks_data() {
        QTest::addColumn<QString>("html");
        // One row per hostile shape, each generated up to the largest document the sanitiser
        // accepts.
        for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars))
            QTest::newRow(qPrintable(name)) << html;
    }
    void hostileShapesShowEveryCharacterInBoundedBlocks() {
        QFETCH(QString, html);
        // Guards the generator: a shape over the limit would not test what a reader can actually
        // receive.
        QVERIFY(html.size() <= HtmlSanitizer::kMaxDocumentChars);
        const QString safe = HtmlSanitizer::sanitize(html);
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(safe);
        // Even a fully hostile document must yield at least one block.
        QVERIFY(!blocks.isEmpty());
        const QString wrong = RendererLimits::shownWrong(safe, blocks);
        // QVERIFY2 prints shownWrong's fault message when the check fails.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

// Unlike the other test files' QTEST_GUILESS_MAIN, QTEST_MAIN creates an application object that
// matches the Qt modules linked.
QTEST_MAIN(HtmlSanitizerTest)
#include "tst_htmlsanitizer.moc"
