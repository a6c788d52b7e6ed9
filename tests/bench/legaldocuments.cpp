#include "app/account/htmlsanitizer.h"
#include "app/account/legalblockmodel.h"
#include "app/account/legalrendering.h"
#include "backend/hostilelegalhtml.h"
#include "benchmarks.h"
#include "samples.h"
#include "support/clientfixture.h"
#include "support/markuptext.h"
#include "support/richtextwindow.h"
#include "app/account/legalservice.h"
#include "app/views/viewsengine.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
QList<LegalRendering::Block> shownRows(const QString &html) { return LegalRendering::blocksOf(HtmlSanitizer::sanitize(html)); }

QString sampleName(QString name) { return name.replace(QLatin1Char(' '), QLatin1Char('-')); }

const QString kProseParagraph = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ").repeated(8);

// The shapes made of one script's text, whose cost is what the platform spends on that script.
const QStringList kScriptShapes = {"Thai", "Devanagari", "emoji", "combining marks"};

// The shapes that are one grapheme without end, and prose of their script: the same
// characters, joiners included, in graphemes of a real length.
const QHash<QString, QString> kEndlessClusterScripts = {
    {"emoji joined without end", "\U0001F468\u200D\U0001F469"},
    {"hearts joined without end", "\u2764\uFE0F\u200D\u2764\uFE0F"},
    {"combining marks without end", "e\u0301a\u0308\u0323"},
    {"variation selectors without end", "\u2764\uFE0F"},
    {"Hangul leading jamo without end", "\u1100\u1161"},
};

// The size a shape of the hostile table is written at.
qsizetype sizeOf(const QString &shape) {
    return shape.endsWith(QLatin1String(" of 32 K")) ? HostileLegalHtml::kEndlessClusterSmall : HtmlSanitizer::kMaxDocumentChars;
}

// The first characters of text, about count of them, as a whole number of graphemes.
QString graphemesOf(const QString &text, qsizetype count) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(std::min(text.size(), count));
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return text.left(graphemes.position());
}

// A document of plain prose of about size characters, in paragraphs: what any shape is
// measured against.
QString plainDocument(qsizetype size) { return HostileLegalHtml::filled("", QStringLiteral("<p>%1</p>").arg(kProseParagraph), "", size); }

// The first graphemes of text as wide, set on one line in the client's font, as the prose's
// paragraph: a paragraph of that text as many lines long as the prose's. (An emoji is several
// characters and as wide as several letters, so as many characters make fewer lines.) Sought
// in the first four paragraphs' worth of characters, more than any script needs.
QString asWideAsProse(const QString &text) {
    const QFontMetricsF metrics(QGuiApplication::font());
    const qreal width = metrics.horizontalAdvance(kProseParagraph);
    qsizetype fits = 0;
    qsizetype over = std::min(text.size(), 4 * kProseParagraph.size()) + 1;
    while (over - fits > 1) {
        const qsizetype middle = (fits + over) / 2;
        (metrics.horizontalAdvance(graphemesOf(text, middle)) <= width ? fits : over) = middle;
    }
    return graphemesOf(text, fits);
}

// The plain document a shape is measured against: prose, in the shape's own script when it is
// one script's text (its paragraphs as many lines long as the prose's), of the characters of a
// grapheme without end in graphemes of a real length.
QString plainDocumentFor(const QString &shape, const QString &html, qsizetype size) {
    const QString endless = kEndlessClusterScripts.value(QString(shape).remove(QLatin1String(" of 32 K")));
    if (!kScriptShapes.contains(shape) && endless.isEmpty())
        return plainDocument(size);
    const QString script = endless.isEmpty() ? MarkupText::textOf(HtmlSanitizer::sanitize(html)) : endless.repeated(4 * kProseParagraph.size() / endless.size());
    const QString text = asWideAsProse(script);
    return HostileLegalHtml::filled("", QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()), "", size);
}

// The dialogs' rows in a window, drawn by the software renderer, as the tests draw: Xvfb's
// OpenGL is itself software and would time its emulation of a graphics card rather than the
// layout.
class RowWindow {
public:
    RowWindow() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The engine as the client prepares its own: its fonts (the text in Lato) and style.
        ViewsEngine::prepare(&engine);
        component.setData(richTextWindowQml(), QUrl());
        root.reset(component.create());
        if (root)
            root->setProperty("rows", QVariant::fromValue(&rows));
        window = qobject_cast<QQuickWindow *>(root.get());
        if (!window)
            std::fprintf(stderr, "legal: %s\n", qPrintable(component.errorString()));
        else
            window->grabWindow();
    }
    QQuickWindow *window = nullptr;

    void show(const QList<LegalRendering::Block> &blocks) {
        rows.setBlocks(blocks);
        window->grabWindow();
    }
    struct Opening {
        double cpu = 0;      // of the process, from the document as it arrives to the first frame that shows it
        double prepared = 0; // of that, to its rows prepared (off the UI thread in the client)
        double shown = 0;    // of the UI thread, from the rows to the first frame
    };
    // The UI thread's CPU from the blocks to the first frame that shows them.
    double shownCpu(const QList<LegalRendering::Block> &blocks) {
        show({});
        const double before = preciseThreadCpuMs();
        show(blocks);
        return preciseThreadCpuMs() - before;
    }
    Opening open(const QString &html) {
        show({});
        Opening opening;
        const double before = processCpuMs();
        const QList<LegalRendering::Block> blocks = shownRows(html);
        opening.prepared = processCpuMs() - before;
        const double showing = preciseThreadCpuMs();
        show(blocks);
        opening.shown = preciseThreadCpuMs() - showing;
        opening.cpu = processCpuMs() - before;
        return opening;
    }
    // The UI thread's CPU for scrolling one page down, from each of a few places along the
    // document (each reached first), per page.
    double pageCpu() {
        QQuickItem *list = rowList(root.get());
        double total = 0;
        constexpr double places[] = {0.1, 0.3, 0.5, 0.7, 0.9};
        // The list builds the rows beside those in view as the events are handled.
        const auto scrollTo = [&](double y) {
            list->setProperty("contentY", y);
            QCoreApplication::processEvents();
            window->grabWindow();
            QCoreApplication::processEvents();
        };
        for (const double place : places) {
            scrollTo(place * std::max(0.0, list->property("contentHeight").toDouble() - list->height()));
            const double before = preciseThreadCpuMs();
            scrollTo(list->property("contentY").toDouble() + list->height());
            total += preciseThreadCpuMs() - before;
        }
        return total / std::size(places);
    }
    // Whether every row built shows text laid out to a height, no line of it wider than the row.
    bool everyRowLaidOut() const {
        const QList<QQuickItem *> rows = builtRows(root.get());
        return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](QQuickItem *row) { return laidOut(row) && !widerThanItself(row); });
    }

private:
    LegalBlockModel rows;
    QQmlEngine engine;
    QQmlComponent component{&engine};
    std::unique_ptr<QObject> root;
};
} // namespace

int hostileLegalLayout(int rounds) {
    RowWindow rows;
    if (!rows.window)
        return 1;
    const QRegularExpression only(qEnvironmentVariable("HALVO_BENCH_LEGAL_SHAPES", QStringLiteral(".")));
    for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars)) {
        if (!only.match(name).hasMatch())
            continue;
        const QString plain = plainDocumentFor(name, html, sizeOf(name));
        QList<double> cpu, prepared, wall, openRatios, pageRatios, shown, plainShown, pages, plainPages;
        // A round first that is not counted: the first opening of a document in the window
        // builds what later ones find made (the list's first rows, the caches of its fonts).
        rows.open(plain);
        rows.open(html);
        for (int round = 0; round < rounds; ++round) {
            const double plainOpen = rows.open(plain).shown;
            const double plainPage = rows.pageCpu();
            RowWindow::Opening opened;
            wall.append(millisecondsOf([&] { opened = rows.open(html); }));
            if (!rows.everyRowLaidOut()) {
                std::fprintf(stderr, "legal: %s was not laid out within its rows\n", qPrintable(name));
                return 1;
            }
            cpu.append(opened.cpu);
            prepared.append(opened.prepared);
            const double page = rows.pageCpu();
            openRatios.append(opened.shown / std::max(plainOpen, 0.001));
            pageRatios.append(page / std::max(plainPage, 0.001));
            shown.append(opened.shown);
            plainShown.append(plainOpen);
            pages.append(page);
            plainPages.append(plainPage);
        }
        const QString sample = sampleName(name);
        std::printf("legal %.1f %.1f %.1f %s\n", medianOf(cpu), medianOf(prepared), medianOf(wall), qPrintable(sample));
        std::printf("legal-open %.2f %.2f %.2f %s\n", medianOf(openRatios), medianOf(shown), medianOf(plainShown), qPrintable(sample));
        std::printf("legal-scroll %.2f %.2f %.2f %s\n", medianOf(pageRatios), medianOf(pages), medianOf(plainPages), qPrintable(sample));
        std::fflush(stdout);
    }
    return 0;
}

namespace {
// About a block's worth of text as one paragraph.
QString paragraphOf(const QString &text) {
    return QStringLiteral("<p>%1</p>").arg(graphemesOf(text, LegalRendering::kBlockCost).toHtmlEscaped());
}
} // namespace

int scriptsOwnCost(int rounds) {
    RowWindow rows;
    if (!rows.window)
        return 1;
    const QString prose = paragraphOf(MarkupText::textOf(plainDocument(2 * LegalRendering::kBlockCost)));
    for (const auto &[name, html] : HostileLegalHtml::shapes(HtmlSanitizer::kMaxDocumentChars)) {
        if (!kScriptShapes.contains(name))
            continue;
        const QString alone = paragraphOf(MarkupText::textOf(HtmlSanitizer::sanitize(html)));
        QList<double> ratios, costs, plainCosts;
        for (int round = 0; round < rounds; ++round) {
            const double plain = rows.shownCpu({LegalRendering::Block{prose, {}, {}}});
            const double cost = rows.shownCpu({LegalRendering::Block{alone, {}, {}}});
            ratios.append(cost / std::max(plain, 0.001));
            costs.append(cost);
            plainCosts.append(plain);
        }
        std::printf("legal-script %.2f %.2f %.2f %s\n", medianOf(ratios), medianOf(costs), medianOf(plainCosts), qPrintable(sampleName(name)));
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
            const double half = millisecondsOf([&] { (void)shownRows(halves[shape].second); });
            const double whole = millisecondsOf([&] { (void)shownRows(wholes[shape].second); });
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
