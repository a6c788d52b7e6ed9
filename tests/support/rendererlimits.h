#pragma once

#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"
#include "app/account/textbreaks.h"
#include "markuptext.h"

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

// What the dialogs show of a legal document, checked against the sanitised text: each block
// within the limits that keep its layout quick, every character of the text read back by the
// renderer from the blocks in its order (list markers aside), and no break inside a character.
namespace RendererLimits {

using MarkupText::isZeroWidthSpace;
using MarkupText::printed;
using MarkupText::textOf;

// A list drawn as a table: two columns, the first the markers' of a fixed width.
inline bool isList(const QTextTable *table) {
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    return table->columns() == 2 && !widths.isEmpty() && widths[0].type() == QTextLength::FixedLength;
}

// The text the renderer reads from a block, the markers of list items left out.
inline QString readBack(const QString &blockHtml) {
    QTextDocument document;
    document.setHtml(blockHtml);
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextTable *table = QTextCursor(block).currentTable();
        if (table && isList(table) && table->cellAt(block.position()).column() == 0)
            continue;
        text += block.text() + QLatin1Char('\n');
    }
    return text;
}

// The first limit the markup of a block breaks, or "". Text is counted as its characters
// (a reference is what it stands for), the reopened elements a block starts with included.
inline QString blockLimitBroken(const QString &blockHtml) {
    // A block ends at the next break opportunity past its cost; what it opens again of the
    // block before adds at most one element of each level, a row's empty cells to its column.
    constexpr qsizetype kMostText = LegalRendering::kBlockCost + 8 * LegalRendering::kLongestWord;
    constexpr int kMostCells = 2 * int(LegalRendering::kBlockCost / 32) + LegalRendering::kMaxTableDepth * LegalRendering::kMaxColumns;
    constexpr int kMostInline = int(LegalRendering::kBlockCost / 8) + HtmlSanitizer::kMaxDepth;
    constexpr int kDeepest = HtmlSanitizer::kMaxDepth + 4 * LegalRendering::kMaxTableDepth + 1;
    static const QStringList inlineElements = {"strong", "b", "em", "i", "u", "a", "span"};
    int depth = 0, deepest = 0, tableDepth = 0, deepestTable = 0, cells = 0, inlines = 0;
    for (qsizetype i = 0; i < blockHtml.size(); ++i) {
        if (blockHtml[i] != QLatin1Char('<'))
            continue;
        const qsizetype end = blockHtml.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            return QStringLiteral("an unclosed tag");
        const QStringView tag = QStringView(blockHtml).mid(i + 1, end - i - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const QString name = tag.mid(closing ? 1 : 0).split(QLatin1Char(' ')).first().toString().remove(QLatin1Char('/'));
        const bool table = name == QLatin1String("table");
        if (closing) {
            --depth;
            tableDepth -= table;
        } else if (!tag.endsWith(QLatin1Char('/'))) {
            deepest = std::max(deepest, ++depth);
            deepestTable = std::max(deepestTable, tableDepth += table);
            cells += name == QLatin1String("td") || name == QLatin1String("th");
            inlines += inlineElements.contains(name);
        }
        i = end;
    }
    const qsizetype text = printed(textOf(blockHtml)).size();
    if (deepestTable > LegalRendering::kMaxTableDepth)
        return QStringLiteral("tables %1 deep").arg(deepestTable);
    if (deepest > kDeepest)
        return QStringLiteral("elements %1 deep").arg(deepest);
    if (cells > kMostCells)
        return QStringLiteral("%1 cells").arg(cells);
    if (inlines > kMostInline)
        return QStringLiteral("%1 inline elements").arg(inlines);
    if (text > kMostText)
        return QStringLiteral("%1 characters").arg(text);
    return QString();
}

// Whether c is a character no break may stand beside.
inline bool glues(QChar c) { return c == QChar::Nbsp || c == QChar(0x202F) || c == QChar(0x2060) || c == QChar(0x200D); }

// The longest run of graphemes without a break opportunity in the text of a block (a \n ends
// a paragraph, a zero-width space is a break made), and whether a no-break character or a
// virama stands in it.
inline std::pair<int, bool> longestRun(const QString &blockText) {
    QString withBreaks = blockText;
    withBreaks.replace(QLatin1Char('\n'), QChar(0x200B));
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, withBreaks);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, withBreaks);
    std::pair<int, bool> longest{0, false};
    qsizetype from = 0;
    for (qsizetype to = lines.toNextBoundary(); to >= 0; from = to, to = lines.toNextBoundary()) {
        const QStringView run = QStringView(withBreaks).mid(from, to - from);
        int count = 0;
        graphemes.setPosition(from);
        while (graphemes.toNextBoundary() >= 0 && graphemes.position() <= to)
            count += !withBreaks[graphemes.position() - 1].isSpace() && !isZeroWidthSpace(withBreaks[graphemes.position() - 1]);
        const bool glued = std::any_of(run.begin(), run.end(), [](QChar c) { return glues(c) || c.combiningClass() == 9; });
        if (count > longest.first)
            longest = {count, glued};
    }
    return longest;
}

// Whether the grapheme around the finder's position (inside one) is longer than a real one,
// which may be split anywhere between its characters; sets end to its end when it is.
inline bool overlong(const QString &text, QTextBoundaryFinder &graphemes, qsizetype &end) {
    const qsizetype at = graphemes.position();
    const qsizetype start = graphemes.toPreviousBoundary();
    graphemes.setPosition(at);
    const qsizetype next = graphemes.toNextBoundary();
    graphemes.setPosition(at);
    int codePoints = 0, spacing = 0;
    for (const char32_t c : QStringView(text).mid(start, next - start).toUcs4()) {
        ++codePoints;
        spacing += TextBreaks::takesRoom(c);
    }
    if (!TextBreaks::tooLong(codePoints, spacing))
        return false;
    end = next;
    return true;
}

// The first place where text (read back, block after block) breaks inside a character, a
// cluster or a run that must not break, or "". A break is a zero-width space or the end of a
// block (at a \f; a \n ends a paragraph), inside a grapheme longer than a real one anywhere
// between its characters; a run of more than kLongestWord graphemes without a
// break opportunity is one too long, unless a no-break character or virama keeps it whole
// (four times as long).
inline QString breakFault(const QString &shown) {
    qsizetype at = 0;
    for (const QString &block : shown.split(QLatin1Char('\f'))) {
        const auto [count, glued] = longestRun(block);
        if (count > (glued ? 4 : 1) * LegalRendering::kLongestWord)
            return QStringLiteral("a run of %1 graphemes without a break at %2").arg(count).arg(at);
        at += block.size() + 1;
    }
    QString clean;
    std::vector<qsizetype> breaks;
    for (const QChar c : shown) {
        if (c.isLowSurrogate() && (clean.isEmpty() || !clean.back().isHighSurrogate()))
            return QStringLiteral("a low surrogate alone at %1").arg(clean.size());
        if (c == QLatin1Char('\f') || isZeroWidthSpace(c)) {
            if (!clean.isEmpty() && clean.back().isHighSurrogate())
                return QStringLiteral("a break inside a surrogate pair at %1").arg(clean.size());
            breaks.push_back(clean.size());
        } else if (c != QLatin1Char('\n')) {
            clean += c;
        }
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, clean);
    qsizetype overlongEnd = 0; // of the last grapheme found longer than a real one
    for (const qsizetype at : breaks) {
        if (at == 0 || at == clean.size() || at < overlongEnd)
            continue;
        graphemes.setPosition(at);
        if (!graphemes.isAtBoundary() && overlong(clean, graphemes, overlongEnd))
            continue;
        if (!graphemes.isAtBoundary())
            return QStringLiteral("a break inside a grapheme at %1: \"%2\"").arg(at).arg(clean.mid(std::max<qsizetype>(0, at - 8), 16));
        if (glues(clean[at - 1]) || glues(clean[at]) || clean[at - 1].combiningClass() == 9)
            return QStringLiteral("a break beside a character that joins at %1: \"%2\"").arg(at).arg(clean.mid(std::max<qsizetype>(0, at - 8), 16));
    }
    return QString();
}

// The first fault of the blocks of a sanitised document, or "": a block over its limits, a
// break inside a character, or text read back otherwise than the sanitised text has it.
inline QString shownWrong(const QString &safeHtml, const QList<LegalRendering::Block> &blocks) {
    QString shown;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (const QString broken = blockLimitBroken(blocks[i].html); !broken.isEmpty())
            return QStringLiteral("block %1: %2").arg(i).arg(broken);
        shown += readBack(blocks[i].html) + QLatin1Char('\f');
    }
    if (const QString fault = breakFault(shown); !fault.isEmpty())
        return fault;
    const QString expected = printed(textOf(safeHtml));
    const QString actual = printed(shown);
    if (actual == expected)
        return QString();
    qsizetype at = 0;
    while (at < std::min(actual.size(), expected.size()) && actual[at] == expected[at])
        ++at;
    return QStringLiteral("text read back differs at %1 of %2: \"%3\" for \"%4\"")
        .arg(at)
        .arg(expected.size())
        .arg(actual.mid(std::max<qsizetype>(0, at - 10), 30), expected.mid(std::max<qsizetype>(0, at - 10), 30));
}

} // namespace RendererLimits
