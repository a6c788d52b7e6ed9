#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"
#include "backend/hostilelegalhtml.h"
#include "support/rendererlimits.h"

#include <QtTest>

// The legal documents come from the backend: only their formatting survives.
class HtmlSanitizerTest : public QObject {
    Q_OBJECT

private slots:
    void sanitize_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("formatting kept") << "<h1>T</h1><h2>A</h2><h3>B</h3><p>x <strong>y</strong> <em>z</em></p>"
                                            "<ul><li>1</li></ul><ol><li>2</li></ol>"
                                         << "<h1>T</h1><h2>A</h2><h3>B</h3><p>x <strong>y</strong> <em>z</em></p>"
                                            "<ul><li>1</li></ul><ol><li>2</li></ol>";
        QTest::newRow("attributes dropped")
            << "<p style=\"background:url(http://x/a.png)\" onclick=\"steal()\" id=a>t</p>" << "<p>t</p>";
        QTest::newRow("styled classes kept")
            << "<div class=\"important evil highlight\" onmouseover=x>n</div><table class=\"data-table\"><tr><th>h</th><td>d</td></tr></table>"
            << "<div class=\"important highlight\">n</div><table class=\"data-table\"><tr><th>h</th><td>d</td></tr></table>";
        QTest::newRow("link shown without address")
            << "<a href=\"javascript:alert(1)\">go</a> <a href=https://x.example>site</a>" << "<a>go</a> <a>site</a>";
        QTest::newRow("script and style with content")
            << "<p>a</p><script>document.write('<p>b</p>')</script><style>p{color:red}</style><SCRIPT src=x></SCRIPT>c"
            << "<p>a</p>c";
        QTest::newRow("embedded documents")
            << "<iframe src=\"http://x/\"><p>in</p></iframe><object data=\"x.swf\"><p>o</p></object><embed src=\"y\">e"
            << "e";
        QTest::newRow("images and remote resources")
            << "<img src=\"http://x/a.png\"><link rel=\"stylesheet\" href=\"http://x/s.css\"><meta http-equiv=refresh content=\"0;url=http://x\"><svg><image href=\"http://x/i.png\"/></svg>t"
            << "t";
        QTest::newRow("unknown elements unwrapped") << "<html><body><section><font color=red>t</font></section></body></html>"
                                                    << "t";
        QTest::newRow("head dropped") << "<html><head><title>T</title><base href=http://x/></head><body><p>b</p></body></html>"
                                      << "<p>b</p>";
        QTest::newRow("comments and declarations") << "<!DOCTYPE html><!-- <img src=http://x/> --><?xml x?><p>t</p>"
                                                   << "<p>t</p>";
        QTest::newRow("text escaped, references kept") << "a < b > c & d &amp; &#169; &copy; &bogus"
                                                       << "a &lt; b &gt; c &amp; d &amp; &#169; &copy; &amp;bogus";
        QTest::newRow("unclosed tag is text") << "<p>a <img src='http://x/" << "<p>a &lt;img src='http://x/</p>";
        QTest::newRow("left open closed") << "<ul><li>a<li>b</ul><p><strong>c" << "<ul><li>a<li>b</li></li></ul><p><strong>c</strong></p>";
        QTest::newRow("stray closing dropped") << "</p>t</div>" << "t";
        QTest::newRow("nested dropped element") << "<script><script></script>x</script>y" << "y";
        QTest::newRow("line breaks") << "a<br>b<br/>c</br>" << "a<br/>b<br/>c";
        QTest::newRow("single quotes") << "<a href='javascript:x()' class='highlight'>s</a>" << "<a class=\"highlight\">s</a>";
        QTest::newRow("quoted greater-than") << "<p title=\"a>b\">t</p>" << "<p>t</p>";
        QTest::newRow("unclosed quote is text") << "<p>a</p><b title=\"x>y<i>z</i>" << "<p>a</p>&lt;b title=\"x&gt;y&lt;i&gt;z&lt;/i&gt;";
        QTest::newRow("unclosed tag inside a dropped element") << "a<script>x<b " << "a";
        QTest::newRow("class split on any white space") << "<div class=\"x\timportant\nhighlight\">n</div>"
                                                        << "<div class=\"important highlight\">n</div>";
        QTest::newRow("long reference not kept") << "&" + QString(40, QLatin1Char('a')) + ";" << "&amp;" + QString(40, QLatin1Char('a')) + ";";
        const QString deep = QStringLiteral("<div>").repeated(40) + "t" + QStringLiteral("</div>").repeated(40) + "<p>after</p>";
        QTest::newRow("nesting beyond the limit flattened")
            << deep << QStringLiteral("<div>").repeated(HtmlSanitizer::kMaxDepth) + "t" +
                           QStringLiteral("</div>").repeated(HtmlSanitizer::kMaxDepth) + "<p>after</p>";
        QTest::newRow("flattened closing tags do not close outer ones")
            << QStringLiteral("<ul>").repeated(HtmlSanitizer::kMaxDepth) + "<b>x</b></ul>y" + QStringLiteral("</ul>").repeated(HtmlSanitizer::kMaxDepth - 1)
            << QStringLiteral("<ul>").repeated(HtmlSanitizer::kMaxDepth) + "x</ul>y" + QStringLiteral("</ul>").repeated(HtmlSanitizer::kMaxDepth - 1);
    }
    void sanitize() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::sanitize(html), expected);
    }

    void plainTextAsHtml_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("heading, paragraphs and breaks") << "Title\n\nline 1\nline 2\n\nA sentence."
                                                        << "<h2>Title</h2><p>line 1<br/>line 2</p><p>A sentence.</p>";
        QTest::newRow("bullets") << "Information We Collect\n\n- Account information (email)\n- Device information\n* x\n\u2022 y"
                                 << "<h2>Information We Collect</h2><ul><li>Account information (email)</li><li>Device information</li>"
                                    "<li>x</li><li>y</li></ul>";
        QTest::newRow("bullets between lines") << "Intro:\n- a\n- b\nOutro" << "<p>Intro:</p><ul><li>a</li><li>b</li></ul><p>Outro</p>";
        QTest::newRow("markup escaped") << "<img src=http://x/> & co." << "<p>&lt;img src=http://x/&gt; &amp; co.</p>";
        QTest::newRow("windows line ends") << "a.\r\n\r\nb." << "<p>a.</p><p>b.</p>";
        QTest::newRow("empty") << "" << "";
    }
    void plainTextAsHtml() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::plainTextAsHtml(text), expected);
    }

    // The check above can see each limit broken.
    void limitCheckSeesEachLimitBroken_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("broken");
        QTest::newRow("tables") << QStringLiteral("<table></table>").repeated(LegalRendering::kMaxTables + 1)
                                << QStringLiteral("%1 tables").arg(LegalRendering::kMaxTables + 1);
        QTest::newRow("table depth") << QStringLiteral("<table>").repeated(4) + QStringLiteral("</table>").repeated(4)
                                     << "tables 4 deep";
        QTest::newRow("inline elements") << QStringLiteral("<b>a</b> ").repeated(LegalRendering::kMaxInlineElements + 1)
                                         << QStringLiteral("%1 inline elements").arg(LegalRendering::kMaxInlineElements + 1);
        QTest::newRow("depth") << QStringLiteral("<p>").repeated(80) + QStringLiteral("</p>").repeated(80) << "elements 80 deep";
        QTest::newRow("block") << QStringLiteral("<p>") + QStringLiteral("ab ").repeated(3000) + "</p>"
                               << "a text run of 9000 characters";
        QTest::newRow("word") << QString(65, QLatin1Char('w')) << "a word of 65 characters";
        QTest::newRow("word across inline tags") << QStringLiteral("aaaa<b>aaaa</b>").repeated(9) << "a word of 72 characters";
        QTest::newRow("block across inline elements") << QStringLiteral("<p>") + QStringLiteral("<b>ab</b> ").repeated(10) + QStringLiteral("ab ").repeated(3000) + "</p>"
                                                      << "a text run of 9030 characters";
        const QString paragraph = QStringLiteral("<p>") + QStringLiteral("ab ").repeated(1000) + "</p>";
        QTest::newRow("cell") << "<table><tr><td>" + paragraph + paragraph + "</td></tr></table>" << "a cell of 6000 characters";
        QTest::newRow("a cell ends at the next") << "<table><tr><td>" + paragraph + "</td><td>" + paragraph + "</td></tr></table>" << "";
        QTest::newRow("text outside a cell is no cell's") << paragraph + paragraph << "";
        QTest::newRow("reference broken by a break") << QStringLiteral("a&") + QChar(0x200B) + "amp;" << "a broken character reference at 1";
        QTest::newRow("a reference is one character") << QStringLiteral("&amp;").repeated(64) << "";
        QTest::newRow("a line break ends a word") << QString(60, QLatin1Char('w')) + "<br/>" + QString(60, QLatin1Char('w')) << "";
        QTest::newRow("a block ends a word") << QString(60, QLatin1Char('w')) + "<p>" + QString(60, QLatin1Char('w')) + "</p>" << "";
        QTest::newRow("within") << QStringLiteral("<p>a<br/>b</p>") << "";
    }
    void limitCheckSeesEachLimitBroken() {
        QFETCH(QString, shown);
        QFETCH(QString, broken);
        QCOMPARE(rendererLimitBroken(shown), broken);
    }

    // Damaged and hostile documents up to the size a reader accepts: one pass each, then the
    // rewrite for the renderer, which gets them within its limits. How fast is scripts/bench's.
    void hostileShapesReachTheRendererWithinItsLimits_data() {
        QTest::addColumn<QString>("html");
        for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars))
            QTest::newRow(qPrintable(name)) << html;
    }
    void hostileShapesReachTheRendererWithinItsLimits() {
        QFETCH(QString, html);
        QVERIFY(html.size() <= HtmlSanitizer::kMaxDocumentChars);
        const QString shown = LegalRendering::rendererForm(HtmlSanitizer::sanitize(html));
        QVERIFY(!shown.contains(QLatin1String("<b ")));
        const QString broken = rendererLimitBroken(shown);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }
};

QTEST_MAIN(HtmlSanitizerTest)
#include "tst_htmlsanitizer.moc"
