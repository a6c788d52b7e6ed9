/*
 * Checks one fuzz input end to end. The bytes are read as UTF-8 and sanitised. The result must use
 * only the kept tags and the sanitiser's attributes, nest properly and stay within kMaxDepth. Each
 * renderer block must then keep to the kept tags and the renderer's attributes and hold a bounded
 * number of tables, and the blocks together must print the same text as the sanitised document.
 * broken aborts on the first promise that is not kept.
 */
#include "legalmarkupfuzz.h"

#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"
#include "support/markuptext.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints at most 2000 characters of the offending output, then aborts: the abort is what libFuzzer
// and the replay test count as a failure.
[[noreturn]] void broken(const char *promise, const QString &output) {
    std::fprintf(stderr, "legal markup fuzz: %s\n%s\n", promise, qPrintable(output.left(2000)));
    std::abort();
}

// Every tag of html is one of allowed, with no attribute but those attributes match, and the
// tags nest properly; the deepest nesting is returned.
int checkTags(const QString &html, const QSet<QString> &allowed, const QRegularExpression &classes) {
    // Anchored at each '<', so text may hold no raw '<'. Attributes must be lowercase names with
    // double-quoted values free of quotes and angle brackets.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)((?: [a-z]+=\"[^\"<>]*\")*)(/?)>"));
    QStringList open;
    int deepest = 0;
    qsizetype at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
        const auto match = tag.match(html, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            broken("a '<' that opens no tag of the subset", html.mid(at));
        const QString name = match.captured(2);
        if (!allowed.contains(name))
            broken("an element outside the subset", match.captured(0));
        static const QRegularExpression attributes(QStringLiteral("[a-z]+=\"[^\"]*\""));
        for (auto it = attributes.globalMatch(match.captured(3)); it.hasNext();)
            if (!classes.match(it.next().captured(0)).hasMatch())
                broken("an attribute outside the subset", match.captured(0));
        const bool lineBreak = !match.captured(4).isEmpty();
        // A self-closed tag neither opens nor closes, so a line break must be written <br/>: a
        // bare <br> stays open and fails at the end. For <ul><li><p>x</p></li></ul> the deepest
        // nesting is 3.
        if (!lineBreak && match.captured(1).isEmpty()) {
            open.append(name);
            deepest = std::max(deepest, int(open.size()));
        } else if (!lineBreak && (open.isEmpty() || open.takeLast() != name)) {
            broken("a closing tag that closes nothing", match.captured(0));
        }
        at = match.capturedEnd(0);
    }
    if (!open.isEmpty())
        broken("elements left open", open.join(QLatin1Char(' ')));
    return deepest;
}

// The characters of markup a reader sees, without the numbers of numbered lists.
QString printedText(QString html) {
    // The sanitiser's classes include neither bullet nor number, so such cells come from the
    // blocks alone. Removing them on both sides keeps list numbers out of the comparison.
    static const QRegularExpression marker(QStringLiteral("<td class=\"bullet number\" width=\"[0-9]+\">[^<]*</td>"));
    return MarkupText::printed(MarkupText::textOf(html.remove(marker)));
}

} // namespace

void fuzzLegalMarkup(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QSet<QString> kept = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "hr", "ul", "ol", "li", "strong",
                                       "b", "em", "i", "u", "a", "div", "span", "table", "thead", "tbody", "tr",
                                       "th", "td", "blockquote", "pre"};
    // Each attribute must match as a whole: class holds one or more of six names separated by
    // spaces, start and value are signed integers, and type is one of five list styles.
    static const QRegularExpression sanitisedClass(
        QStringLiteral("^(class=\"(highlight|important|privacy-commitment|contact-info|rights-box|data-table)"
                       "( (highlight|important|privacy-commitment|contact-info|rights-box|data-table))*\"|"
                       "dir=\"(ltr|rtl|auto)\"|start=\"-?[0-9]+\"|value=\"-?[0-9]+\"|type=\"[1aAiI]\"|reversed=\"reversed\")$"));
    const QString safe = HtmlSanitizer::sanitize(input);
    if (checkTags(safe, kept, sanitisedClass) > HtmlSanitizer::kMaxDepth)
        broken("nesting beyond the limit", safe);

    // The blocks add their own classes, the table attributes the renderer reads (a marker
    // column's width in pixels), and the margins a table gives up where a block ends inside it
    // (a grid the height of its lower edge too).
    static const QRegularExpression rendererAttribute(
        QStringLiteral("^(class=\"[a-z0-9 -]*\"|width=\"([0-9]{2}|[0-9]{1,3}(\\.[0-9]{1,4})?%)\"|cellspacing=\"0\"|cellpadding=\"(0|8)\"|border=\"1\"|"
                       "colspan=\"[0-9]+\"|dir=\"(ltr|rtl|auto)\"|style=\"(white-space:pre-wrap|margin-top:0px|margin-bottom:(0|-2)px|margin-top:0px;margin-bottom:(0|-2)px)\")$"));
    QString shown;
    for (const LegalRendering::Block &block : LegalRendering::blocksOf(safe)) {
        // The depth is not checked again here. A block is held to the tags and attributes, and to
        // at most a sixteenth of kBlockCost tables.
        checkTags(block.html, kept, rendererAttribute);
        if (block.html.count(QStringLiteral("<table")) > LegalRendering::kBlockCost / 16)
            broken("more tables than a block may hold", block.html);
        shown += block.html;
    }
    // Joined together, the blocks must print what the sanitised document prints, so the split
    // neither drops, repeats nor alters text.
    if (printedText(shown) != printedText(safe))
        broken("text lost or changed", shown);
}
