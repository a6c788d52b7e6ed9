#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"
#include "backend/hostilelegalhtml.h"
#include "support/hanglimit.h"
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
    // Of the last document rendered: its text as the window's document holds it (without the
    // rewrite's break opportunities) and the height it was laid out to.
    QString readBack;
    qreal paintedHeight = 0;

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

    // Shows html in a rich-text Text item in a window and lets it lay out and paint.
    void render(const QString &html, int settleMs = 500) {
        readBack.clear();
        paintedHeight = 0;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kRichTextWindowQml, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("html", html);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QElapsedTimer drawing;
        drawing.start();
        QVERIFY(QTest::qWaitForWindowExposed(window, kHangLimitMs));
        QVERIFY(!window->grabWindow().isNull());
        QVERIFY2(drawing.elapsed() < kHangLimitMs, "the window hung laying out the document");
        const QTextDocument *document = richTextDocument(root.get());
        QVERIFY(document);
        readBack = document->toPlainText().remove(QChar(0x200B));
        paintedHeight = root->property("paintedHeight").toReal();
        // Long enough for any fetch the renderer started to reach the stand-in.
        QTest::qWait(settleMs);
    }

    // The characters of text that show (not white space nor a zero-width space); of markup,
    // those of its text, a character reference one.
    static qsizetype printedIn(const QString &text, bool markup = false) {
        qsizetype printed = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (markup && text[i] == QLatin1Char('<')) {
                i = text.indexOf(QLatin1Char('>'), i);
                if (i < 0)
                    break;
                continue;
            }
            if (markup && text[i] == QLatin1Char('&')) {
                const qsizetype length = HtmlSanitizer::referenceLength(QStringView(text).mid(i));
                printed += QStringView(text).mid(i, length) != QLatin1String("&nbsp;");
                i += std::max<qsizetype>(1, length) - 1;
                continue;
            }
            printed += !text[i].isSpace() && text[i] != QChar(0x200B);
        }
        return printed;
    }

    int remoteRequests() const {
        int count = 0;
        for (const QJsonValue &request : backend.requests())
            count += request.toObject().value("path").toString().startsWith(QLatin1String("/remote/"));
        return count;
    }

private slots:
    void initTestCase() { QVERIFY(backend.isRunning()); }
    void init() { backend.reset(); }

    void rawDocumentWouldFetchFromTheNetwork() {
        // Shows that the count below can see a fetch at all.
        render(hostileDocument());
        QTRY_VERIFY_WITH_TIMEOUT(remoteRequests() > 0, kHangLimitMs);
    }

    void sanitisedDocumentFetchesNothing() {
        const QString safe = HtmlSanitizer::sanitize(hostileDocument());
        for (const char *gone : {"remote", "<img", "<iframe", "<object", "<script", "<style", "<link", "onclick", "href"})
            QVERIFY2(!safe.contains(QLatin1String(gone)), gone);
        QVERIFY(safe.contains(QStringLiteral("<h1>Terms</h1>")));
        QVERIFY(safe.contains(QStringLiteral("<strong>this</strong>")));
        QVERIFY(safe.contains(QStringLiteral("<a>a link</a>")));
        render(safe);
        QCOMPARE(remoteRequests(), 0);
    }

    // The largest documents a dialog accepts, of every hostile shape, as the dialog gets them:
    // each laid out and drawn (how fast is scripts/bench's), its text whole.
    void hostileShapesAreLaidOutAndDrawn_data() {
        QTest::addColumn<QString>("safe");
        for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars))
            QTest::newRow(qPrintable(name)) << HtmlSanitizer::sanitize(html);
    }
    void hostileShapesAreLaidOutAndDrawn() {
        QFETCH(QString, safe);
        render(LegalRendering::rendererForm(safe), 0);
        // Nothing of the text lost: the rewrite only adds (the markers of list items).
        const qsizetype characters = printedIn(readBack);
        QCOMPARE_GE(characters, printedIn(safe, true));
        if (characters == 0) // markup without text
            return;
        // Laid out: at least a line for every 380 characters (a glyph is a pixel wide at least).
        QVERIFY2(paintedHeight >= QFontMetricsF(QGuiApplication::font()).height() * std::max<qsizetype>(1, characters / 380),
                 qPrintable(QStringLiteral("%1 px for %2 characters").arg(paintedHeight).arg(characters)));
    }

    // A break opportunity never lands inside a character reference: the reader sees "&".
    void aLinkTextReadsBackAsWritten() {
        const QString address = QStringLiteral("https://example.com/") + QString(107, QLatin1Char('a'));
        render(LegalRendering::rendererForm(HtmlSanitizer::sanitize(
                   QStringLiteral("<p><a href=\"%1\">%1&amp;lang=en</a></p>").arg(address))),
               0);
        QCOMPARE(readBack, address + QStringLiteral("&lang=en"));
    }
};

QTEST_MAIN(LegalHtmlRenderingTest)
#include "tst_legalhtmlrendering.moc"
