#include "app/account/legalrendering.h"
#include "app/views/legaltableblock.h"
#include "support/hanglimit.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtTest>
#include <cmath>

// A part of a legal table drawn as one picture: laid out and drawn as Qt's rich text lays out
// and draws the same block, pixel for pixel.
class LegalTableBlockTest : public QObject {
    Q_OBJECT

    // A block as the dialogs give it to the renderer, with the rules their style sheet has for
    // tables.
    static QString page(const QString &body) {
        return QStringLiteral("<html><head><style>"
                              "body { font-size: 12px; color: #1f2937; line-height: 150%; margin: 0px; padding: 0px }\n"
                              "p { font-size: 12px; line-height: 150%; margin-top: 12px; margin-bottom: 12px }\n"
                              "strong { font-weight: 700; color: #000000 }\n"
                              "table.doc-table { border-style: solid; border-color: #d9d9d9; margin-top: 8px; margin-bottom: 12px }\n"
                              "th { font-weight: 700 }\n td { color: #212121 }\n td.cell { line-height: 100% }\n"
                              "th.cell { line-height: 100% }\n"
                              "</style></head><body>") +
               body + QStringLiteral("</body></html>");
    }

    // The block drawn by Qt's document layout, as a Text sets it up, on white.
    static QImage drawnByTheRenderer(const QString &html, int width) {
        QTextDocument document;
        document.setDocumentMargin(0);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        document.setDefaultTextOption(option);
        document.setHtml(html);
        document.setTextWidth(width);
        QImage image(width, int(std::ceil(document.size().height())), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter);
        return image;
    }

    static QImage drawnHere(LegalTableBlock &block) {
        QImage image(int(block.width()), int(std::ceil(block.implicitHeight())), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        block.paint(&painter);
        return image;
    }

    // The first block of the document that is a part of a table drawn as one grid, past its
    // first one when there are more.
    static QString tableBlockOf(const QString &html) {
        const QList<LegalRendering::Block> blocks = LegalRendering::blocksOf(html);
        QStringList parts;
        for (const LegalRendering::Block &block : blocks)
            if (block.table)
                parts.append(block.html);
        return parts.isEmpty() ? QString() : parts.size() > 1 ? parts[1] : parts[0];
    }

private slots:
    void drawsABlockAsTheRendererDoes_data() {
        QTest::addColumn<QString>("document");
        const QString words = QStringLiteral("We keep what you give us only as long as the service needs it. ");
        QString rows;
        for (int i = 1; i <= 80; ++i)
            rows += QStringLiteral("<tr><td>Record %1</td><td>Kept for <strong>24</strong> hours</td></tr>").arg(i);
        QTest::newRow("rows of two columns going on from the block before")
            << "<table class=\"data-table\"><tr><th>Data</th><th>Kept for</th></tr>" + rows + "</table>";
        QString hebrew;
        for (int i = 1; i <= 80; ++i)
            hebrew += QStringLiteral("<tr><td>\u05E9\u05DC\u05D5\u05DD %1</td><td>\u05E9\u05DC\u05D5\u05DD \u05E9\u05DC\u05D5\u05DD.</td></tr>").arg(i);
        QTest::newRow("rows right to left") << "<table dir=\"rtl\">" + hebrew + "</table>";
        QTest::newRow("a row of many one-letter cells, in rows of the most columns")
            << "<table><tr>" + QStringLiteral("<td>a</td>").repeated(400) + "</tr></table>";
        QTest::newRow("a long cell beside short ones")
            << "<table>" + QStringLiteral("<tr><td>%1</td><td>short</td><td>x</td></tr>").arg(words.repeated(8)).repeated(6) + "</table>";
        QTest::newRow("paragraphs in cells, a header row, text outside the rows")
            << "<table>Loose text<tr><th>Head</th><th>Head</th></tr>" +
                   QStringLiteral("<tr><td><p>%1</p><p>%1</p></td><td>b</td></tr>").arg(words).repeated(12) + "</table>";
        QTest::newRow("a list in a cell, laid out by the renderer")
            << "<table>" + QStringLiteral("<tr><td><ul><li>%1</li></ul></td><td>b</td></tr>").arg(words).repeated(30) + "</table>";
    }
    void drawsABlockAsTheRendererDoes() {
        QFETCH(QString, document);
        const QString block = tableBlockOf(document);
        QVERIFY2(!block.isEmpty(), "no block of the document is a table's");
        for (const int width : {300, 451, 700}) {
            LegalTableBlock item;
            item.setWidth(width);
            item.setText(page(block));
            const QImage expected = drawnByTheRenderer(page(block), width);
            QCOMPARE(item.implicitHeight(), expected.height());
            QCOMPARE(item.contentHeight(), item.implicitHeight());
            const QImage drawn = drawnHere(item);
            if (drawn != expected) {
                expected.save(QDir::temp().filePath(QStringLiteral("legaltable-expected.png")));
                drawn.save(QDir::temp().filePath(QStringLiteral("legaltable-drawn.png")));
                QFAIL(qPrintable(QStringLiteral("at %1 px the block is drawn otherwise than the renderer draws it (see %2)")
                                     .arg(width).arg(QDir::tempPath())));
            }
        }
    }

    // Its text as the renderer reads it, laid out again at a new width.
    void keepsItsTextAndFollowsItsWidth() {
        LegalTableBlock item;
        item.setWidth(600);
        QSignalSpy laidOut(&item, &LegalTableBlock::laidOut);
        item.setText(page(tableBlockOf("<table>" + QStringLiteral("<tr><td>one two three four five six</td><td>b</td></tr>").repeated(200) + "</table>")));
        const QTextDocument *document = item.findChild<QTextDocument *>();
        QVERIFY(document);
        QVERIFY(document->toPlainText().contains(QStringLiteral("one two three four five six")));
        const qreal wide = item.implicitHeight();
        const int lines = item.lineCount();
        item.setWidth(120);
        QCOMPARE(laidOut.count(), 2);
        QVERIFY(item.implicitHeight() > wide);
        QVERIFY(item.lineCount() > lines);
    }

    // Made with its text before its width (as a Loader makes it), it lays out nothing until it
    // has a width: at none every character would be a line of its own.
    void laysOutOnlyOnceItHasAWidth() {
        LegalTableBlock item;
        item.setText(page(tableBlockOf("<table>" + QStringLiteral("<tr><td>one two three</td><td>b</td></tr>").repeated(200) + "</table>")));
        QCOMPARE(item.lineCount(), 0);
        QCOMPARE(item.implicitHeight(), 0.0);
        item.setWidth(300);
        QVERIFY(item.lineCount() > 0);
        QVERIFY(item.implicitHeight() > 0);
    }

    // A picture between two pixels is shown from the nearest of its own, which at half a pixel
    // doubles columns of its letters: it moves to a whole pixel across, also when a resized
    // window moves what it stands in by half a pixel without changing its width.
    void standsAtAWholePixelAcross() {
        QQuickWindow window;
        window.resize(400, 300);
        QQuickItem centred(window.contentItem());
        const auto centre = [&] { centred.setX((window.width() - 301) / 2.0); };
        centre();
        QObject::connect(&window, &QWindow::widthChanged, &centred, centre);
        LegalTableBlock item(&centred);
        item.setWidth(301);
        item.setText(page(tableBlockOf("<table>" + QStringLiteral("<tr><td>a</td><td>b</td></tr>").repeated(200) + "</table>")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kHangLimitMs));
        const auto across = [&] { return item.mapToScene(QPointF()).x(); };
        QTRY_COMPARE_WITH_TIMEOUT(across(), std::round(across()), kHangLimitMs);
        window.resize(401, 300);
        QTRY_COMPARE_WITH_TIMEOUT(centred.x(), 50.0, kHangLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(across(), std::round(across()), kHangLimitMs);
    }
};

QTEST_MAIN(LegalTableBlockTest)
#include "tst_legaltableblock.moc"
