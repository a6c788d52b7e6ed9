#include "app/account/htmlsanitizer.h"
#include "app/account/legalblockmodel.h"
#include "app/account/legalrendering.h"
#include "backend/hostilelegalhtml.h"
#include "support/hanglimit.h"
#include "support/rendererlimits.h"
#include "support/richtextwindow.h"
#include "support/standinbackend.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtTest>

// A hostile legal document, rendered as the dialogs render it, asks nothing of the network.
class LegalHtmlRenderingTest : public QObject {
    Q_OBJECT

    StandinBackend backend;
    QStringList wider; // the start of each row that render saw wider than itself

    // Every way a document can make the renderer fetch, each pointing at the stand-in.
    QString hostileDocument() const {
        const QString base = backend.baseUrl();
        return QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1/remote/style.css\">"
                              "<style>body { background-image: url(%1/remote/css-bg.png) }</style></head>"
                              "<body background=\"%1/remote/body-bg.png\"><h1>Terms</h1>"
                              "<p style=\"background-image:url(%1/remote/inline-bg.png)\">Read <strong>this</strong>.</p>"
                              "<img src=\"%1/remote/image.png\" width=\"10\" height=\"10\">"
                              "<iframe src=\"%1/remote/frame.html\"></iframe>"
                              "<object data=\"%1/remote/object.swf\"></object>"
                              "<table background=\"%1/remote/table-bg.png\"><tr><td>cell</td></tr></table>"
                              "<script src=\"%1/remote/script.js\"></script>"
                              "<a href=\"%1/remote/link\" onclick=\"x()\">a link</a></body></html>")
            .arg(base);
    }

    // Shows rows as the dialogs do, in a window, and lets them lay out and paint; then scrolls
    // to the middle and to the end of the list. Gives the text the rows built at each stop read
    // back from their documents, each row laid out to a height.
    QStringList render(const QList<LegalRendering::Block> &blocks, int settleMs = 500) {
        QStringList seen;
        LegalBlockModel rows(blocks);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(richTextWindowQml(), QUrl());
        std::unique_ptr<QObject> root(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return seen;
        }
        root->setProperty("rows", QVariant::fromValue(&rows));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QElapsedTimer drawing;
        drawing.start();
        if (!window || !QTest::qWaitForWindowExposed(window, kHangLimitMs))
            return seen;
        for (const int at : {0, int(blocks.size() / 2), int(blocks.size()) - 1}) {
            QMetaObject::invokeMethod(rowList(root.get()), "positionViewAtIndex", Q_ARG(int, std::max(0, at)), Q_ARG(int, 0));
            if (window->grabWindow().isNull())
                return seen;
            QString text;
            for (const QQuickItem *row : builtRows(root.get())) {
                const QTextDocument *document = richTextDocument(row);
                if (!laidOut(row))
                    return seen;
                if (widerThanItself(row))
                    wider.append(document->toPlainText().left(40));
                text += document->toPlainText();
            }
            seen.append(text);
        }
        if (drawing.elapsed() >= kHangLimitMs)
            return {};
        // Long enough for any fetch the renderer started to reach the stand-in.
        QTest::qWait(settleMs);
        return seen;
    }
    static QList<LegalRendering::Block> rowsOf(const QString &safe) { return LegalRendering::blocksOf(safe); }

    int remoteRequests() const {
        int count = 0;
        for (const QJsonValue &request : backend.requests())
            count += request.toObject().value("path").toString().startsWith(QLatin1String("/remote/"));
        return count;
    }

private slots:
    void initTestCase() { QVERIFY(backend.isRunning()); }
    void init() {
        backend.reset();
        wider.clear();
    }

    void rawDocumentWouldFetchFromTheNetwork() {
        // Shows that the count below can see a fetch at all.
        render({LegalRendering::Block{hostileDocument(), {}, {}}});
        QTRY_VERIFY_WITH_TIMEOUT(remoteRequests() > 0, kHangLimitMs);
    }

    void sanitisedDocumentFetchesNothing() {
        const QString safe = HtmlSanitizer::sanitize(hostileDocument());
        for (const char *gone : {"remote", "<img", "<iframe", "<object", "<script", "<style", "<link", "onclick", "href"})
            QVERIFY2(!safe.contains(QLatin1String(gone)), gone);
        QVERIFY(safe.contains(QStringLiteral("<h1>Terms</h1>")));
        QVERIFY(safe.contains(QStringLiteral("<strong>this</strong>")));
        QVERIFY(safe.contains(QStringLiteral("<a>a link</a>")));
        QCOMPARE(render(rowsOf(safe)).size(), 3);
        QCOMPARE(remoteRequests(), 0);
    }

    // The largest documents a dialog accepts, of every hostile shape, as the dialog gets them:
    // opened, scrolled to the middle and to the end within the hang guard (how fast is
    // scripts/bench's), each stop showing rows laid out with text.
    void hostileShapesAreLaidOutAndDrawn_data() {
        QTest::addColumn<QString>("safe");
        for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars))
            QTest::newRow(qPrintable(name)) << HtmlSanitizer::sanitize(html);
    }
    void hostileShapesAreLaidOutAndDrawn() {
        QFETCH(QString, safe);
        const QStringList seen = render(rowsOf(safe), 0);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(wider, QStringList());
        const bool printable = !RendererLimits::printed(RendererLimits::textOf(safe)).isEmpty();
        for (const QString &text : seen)
            QVERIFY(!printable || !RendererLimits::printed(text).isEmpty());
    }

    // A run that is one grapheme without end shows whole, in rows no line of which is wider
    // than the row, at the dialogs' largest text too.
    void endlessClustersStayInTheirRows_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("fontSize");
        for (const auto &[name, html] : HostileLegalHtml::endlessClusters(8 * 1024)) {
            QTest::newRow(qPrintable(name)) << html << 12;
            QTest::newRow(qPrintable(name + " at 21 px")) << html << 21;
        }
    }
    void endlessClustersStayInTheirRows() {
        QFETCH(QString, html);
        QFETCH(int, fontSize);
        QList<LegalRendering::Block> blocks = rowsOf(HtmlSanitizer::sanitize(html));
        // Each block one paragraph of the shape.
        for (LegalRendering::Block &block : blocks)
            block.html.replace(QStringLiteral("<p>"), QStringLiteral("<p style=\"font-size:%1px\">").arg(fontSize));
        const QStringList seen = render(blocks, 0);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(wider, QStringList());
        QString whole;
        for (const LegalRendering::Block &block : blocks)
            whole += RendererLimits::readBack(block.html);
        // Marks stacked on nothing stand on lines of their own.
        QCOMPARE(whole.remove(QChar(0x200B)).remove(QLatin1Char('\n')).remove(QChar::LineSeparator), RendererLimits::textOf(HtmlSanitizer::sanitize(html)));
    }

    // A break opportunity never lands inside a character reference: the reader sees "&".
    void aLinkTextReadsBackAsWritten() {
        const QString address = QStringLiteral("https://example.com/") + QString(107, QLatin1Char('a'));
        const QStringList seen = render(rowsOf(HtmlSanitizer::sanitize(QStringLiteral("<p><a href=\"%1\">%1&amp;lang=en</a></p>").arg(address))), 0);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(QString(seen.first()).remove(QChar(0x200B)), address + QStringLiteral("&lang=en"));
    }
};

QTEST_MAIN(LegalHtmlRenderingTest)
#include "tst_legalhtmlrendering.moc"
