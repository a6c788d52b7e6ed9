#include "app/utils/htmlsanitizer.h"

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
    }
    void sanitize() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::sanitize(html), expected);
    }

    void plainTextAsHtml_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paragraphs and breaks") << "Title\n\nline 1\nline 2" << "<p>Title</p><p>line 1<br/>line 2</p>";
        QTest::newRow("markup escaped") << "<img src=http://x/> & co" << "<p>&lt;img src=http://x/&gt; &amp; co</p>";
        QTest::newRow("windows line ends") << "a\r\n\r\nb" << "<p>a</p><p>b</p>";
        QTest::newRow("empty") << "" << "";
    }
    void plainTextAsHtml() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::plainTextAsHtml(text), expected);
    }
};

QTEST_MAIN(HtmlSanitizerTest)
#include "tst_htmlsanitizer.moc"
