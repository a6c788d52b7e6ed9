#pragma once

#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"

#include <QString>
#include <QStringList>
#include <algorithm>

// What the rich-text renderer is handed for a legal document stays within the limits that
// keep its layout quick: tables few and shallow, inline elements few, elements not too deep,
// text in blocks and cells of a bounded length and no long unbreakable run, and every character
// reference whole. Text is
// counted as the renderer lays it out: a character reference is one character, white space
// in a row one blank, and neither a word nor a block ends at an inline element. Gives the
// first limit broken, or "" for none.
inline QString rendererLimitBroken(const QString &shown) {
    // A block is cut at the first break opportunity after 4,096 characters, and a word has one
    // every 64.
    constexpr qsizetype kLongestWord = 64;
    constexpr qsizetype kLongestRun = 4096 + kLongestWord;
    // A cell goes on in a new row at the first break opportunity after its limit.
    constexpr qsizetype kLongestCell = LegalRendering::kLongestCellText + kLongestWord;
    // Each table level of the rewrite adds at most three elements (a box's bar and fill), and
    // text standing in no block of its own may get one.
    constexpr int kDeepest = HtmlSanitizer::kMaxDepth + 4 * LegalRendering::kMaxTableDepth + 1;
    static const QStringList inlineElements = {"strong", "b", "em", "i", "u", "a", "span"};
    int depth = 0, deepest = 0, tableDepth = 0, deepestTable = 0, tables = 0, inlines = 0;
    qsizetype run = 0, longestRun = 0, word = 0, longestWord = 0, cell = 0, longestCell = 0;
    bool blank = false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&')) {
            const qsizetype length = HtmlSanitizer::referenceLength(QStringView(shown).mid(i));
            if (length == 0)
                return QStringLiteral("a broken character reference at %1").arg(i);
            i += length - 1;
        }
        if (shown[i] != QLatin1Char('<')) {
            // A zero-width space is a break opportunity.
            const bool breakHere = shown[i] == QChar(0x200B);
            const bool thisBlank = shown[i].isSpace();
            if (!breakHere && !(thisBlank && blank)) {
                longestRun = std::max(longestRun, ++run);
                if (tableDepth > 0)
                    longestCell = std::max(longestCell, ++cell);
            }
            blank = thisBlank;
            word = thisBlank || breakHere ? 0 : word + 1;
            longestWord = std::max(longestWord, word);
            continue;
        }
        const qsizetype end = shown.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            return QStringLiteral("an unclosed tag");
        const QStringView tag = QStringView(shown).mid(i + 1, end - i - 1);
        const QStringView name = tag.mid(tag.startsWith(QLatin1Char('/')) ? 1 : 0).split(QLatin1Char(' ')).first();
        const bool table = name == QLatin1String("table");
        if (tag.startsWith(QLatin1Char('/'))) {
            --depth;
            tableDepth -= table;
        } else if (!tag.endsWith(QLatin1Char('/'))) {
            deepest = std::max(deepest, ++depth);
            if (table) {
                ++tables;
                deepestTable = std::max(deepestTable, ++tableDepth);
            }
        }
        // A line break ends the word, every element but an inline one the block, a cell's start
        // or end the cell's text (a cell's holds that of cells nested in it up to their start).
        if (name == QLatin1String("td") || name == QLatin1String("th"))
            cell = 0;
        if (name.startsWith(QLatin1String("br")))
            word = 0;
        else if (!inlineElements.contains(name.toString()))
            run = word = 0;
        else if (!tag.startsWith(QLatin1Char('/')))
            ++inlines;
        i = end;
    }
    if (tables > LegalRendering::kMaxTables)
        return QStringLiteral("%1 tables").arg(tables);
    if (deepestTable > LegalRendering::kMaxTableDepth)
        return QStringLiteral("tables %1 deep").arg(deepestTable);
    if (inlines > LegalRendering::kMaxInlineElements)
        return QStringLiteral("%1 inline elements").arg(inlines);
    if (deepest > kDeepest)
        return QStringLiteral("elements %1 deep").arg(deepest);
    if (longestWord > kLongestWord)
        return QStringLiteral("a word of %1 characters").arg(longestWord);
    if (longestCell > kLongestCell)
        return QStringLiteral("a cell of %1 characters").arg(longestCell);
    if (longestRun > kLongestRun)
        return QStringLiteral("a text run of %1 characters").arg(longestRun);
    return QString();
}
