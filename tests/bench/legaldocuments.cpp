#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"
#include "backend/hostilelegalhtml.h"
#include "benchmarks.h"
#include "samples.h"
#include "support/clientfixture.h"
#include "support/richtextwindow.h"
#include "app/account/legalservice.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextDocument>
#include <cstdio>
#include <memory>

namespace {
QString shownForm(const QString &html) { return LegalRendering::rendererForm(HtmlSanitizer::sanitize(html)); }

QString sampleName(QString name) { return name.replace(QLatin1Char(' '), QLatin1Char('-')); }
} // namespace

int hostileLegalLayout(int rounds) {
    // The dialogs' rich-text form: a wrapping Text in a window, drawn in full by each grab.
    // Drawn by the software renderer, as the tests draw: Xvfb's OpenGL is itself software and
    // would time its emulation of a graphics card rather than the layout.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kRichTextWindowQml, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "legal: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->grabWindow();
    for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars)) {
        // What the window's document must hold once it took the text.
        QTextDocument parsed;
        parsed.setHtml(shownForm(html));
        const QString expectedText = parsed.toPlainText();
        QList<double> cpu, prepared, wall;
        for (int round = 0; round < rounds; ++round) {
            root->setProperty("html", QString());
            window->grabWindow();
            const double before = processCpuMs();
            double preparedAt = 0;
            wall.append(millisecondsOf([&] {
                const QString shown = shownForm(html);
                preparedAt = processCpuMs();
                root->setProperty("html", shown);
                window->grabWindow();
            }));
            cpu.append(processCpuMs() - before);
            prepared.append(preparedAt - before);
            const QTextDocument *document = richTextDocument(root.get());
            if (!document || document->toPlainText() != expectedText || root->property("paintedHeight").toReal() <= 0) {
                std::fprintf(stderr, "legal: %s was not laid out\n", qPrintable(name));
                return 1;
            }
        }
        std::printf("legal %.1f %.1f %.1f %s\n", medianOf(cpu), medianOf(prepared), medianOf(wall), qPrintable(sampleName(name)));
        std::fflush(stdout);
    }
    return 0;
}

int sanitiserGrowth(int rounds) {
    const auto halves = HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars / 2);
    const auto wholes = HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars);
    for (qsizetype shape = 0; shape < wholes.size(); ++shape) {
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const double half = millisecondsOf([&] { (void)shownForm(halves[shape].second); });
            const double whole = millisecondsOf([&] { (void)shownForm(wholes[shape].second); });
            ratios.append(whole / std::max(half, 0.001));
        }
        std::printf("sanitiser %.2f %s\n", medianOf(ratios), qPrintable(sampleName(wholes[shape].first)));
        std::fflush(stdout);
    }
    return 0;
}

int legalServiceRoad(int rounds) {
    struct Answer {
        const char *shape;
        bool accepted;
    };
    for (const Answer &answer : {Answer{"legal-largest", true}, Answer{"legal-unclosed-tags", false}, Answer{"legal-huge", false}}) {
        QList<double> samples;
        for (int round = 0; round < rounds; ++round) {
            ClientFixture f;
            if (!f.backend.isRunning())
                return 1;
            LegalService legal(f.api, f.storage);
            f.backend.answerBadly(QStringLiteral("/custom/v1/legal/documents"), QLatin1String(answer.shape));
            samples.append(millisecondsOf([&] { f.await(legal.refreshLegalDocuments()); }));
            const bool stored = f.storage->read<QString>(QString::fromLatin1(StorageKeys::cachedTerms)).has_value();
            if (stored != answer.accepted || (legal.termsVersion() == QLatin1String("9.9")) != answer.accepted ||
                legal.getFormattedTermsHtml().isEmpty()) {
                std::fprintf(stderr, "legal-road: %s was not %s\n", answer.shape, answer.accepted ? "stored" : "refused");
                return 1;
            }
        }
        std::printf("legal-road %.1f %s\n", medianOf(samples), answer.shape);
        std::fflush(stdout);
    }
    return 0;
}
