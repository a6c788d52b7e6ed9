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
#include <QtTest>

// A hostile legal document, rendered as the dialogs render it, asks nothing of the network.
class LegalHtmlRenderingTest : public QObject {
    Q_OBJECT

    StandinBackend backend;
    int laidOutLines = 0; // of the last document rendered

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
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kRichTextWindowQml, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("html", html);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, kHangLimitMs));
        QVERIFY(!window->grabWindow().isNull());
        laidOutLines = root->property("lines").toInt();
        // Long enough for any fetch the renderer started to reach the stand-in.
        QTest::qWait(settleMs);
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
    // each laid out and drawn (how fast is scripts/bench's).
    void hostileShapesAreLaidOutAndDrawn_data() {
        QTest::addColumn<QString>("html");
        for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars))
            QTest::newRow(qPrintable(name)) << LegalRendering::rendererForm(HtmlSanitizer::sanitize(html));
    }
    void hostileShapesAreLaidOutAndDrawn() {
        QFETCH(QString, html);
        render(html, 0);
        QVERIFY(laidOutLines > 0);
    }
};

QTEST_MAIN(LegalHtmlRenderingTest)
#include "tst_legalhtmlrendering.moc"
