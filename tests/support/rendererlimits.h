#pragma once

#include "app/account/htmlsanitizer.h"
#include "app/account/legalrendering.h"

#include <QString>
#include <algorithm>

// What the rich-text renderer is handed for a legal document stays within the limits that
// keep its layout quick: tables few and shallow, elements not too deep, text in blocks of a
// bounded length and no long unbreakable run. Gives the first limit broken, or "" for none.
inline QString rendererLimitBroken(const QString &shown) {
    constexpr qsizetype kLongestRun = 2 * 4096; // a block is cut at the first blank after 4,096
    constexpr qsizetype kLongestWord = 64;
    // Each table level of the rewrite adds at most three elements (a box's bar and fill).
    constexpr int kDeepest = HtmlSanitizer::kMaxDepth + 3 * LegalRendering::kMaxTableDepth;
    int depth = 0, deepest = 0, tableDepth = 0, deepestTable = 0, tables = 0;
    qsizetype run = 0, longestRun = 0, word = 0, longestWord = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != QLatin1Char('<')) {
            // The renderer lays white space out as one blank; a zero-width space is a break.
            const bool breakHere = shown[i] == QChar(0x200B);
            const bool blank = shown[i].isSpace();
            if (!breakHere && !(blank && i > 0 && shown[i - 1].isSpace()))
                longestRun = std::max(longestRun, ++run);
            word = blank || breakHere ? 0 : word + 1;
            longestWord = std::max(longestWord, word);
            continue;
        }
        const qsizetype end = shown.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            return QStringLiteral("an unclosed tag");
        const QStringView tag = QStringView(shown).mid(i + 1, end - i - 1);
        const bool table = tag.startsWith(QLatin1String("table")) || tag.startsWith(QLatin1String("/table"));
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
        run = word = 0;
        i = end;
    }
    if (tables > LegalRendering::kMaxTables)
        return QStringLiteral("%1 tables").arg(tables);
    if (deepestTable > LegalRendering::kMaxTableDepth)
        return QStringLiteral("tables %1 deep").arg(deepestTable);
    if (deepest > kDeepest)
        return QStringLiteral("elements %1 deep").arg(deepest);
    if (longestRun > kLongestRun)
        return QStringLiteral("a text run of %1 characters").arg(longestRun);
    if (longestWord > kLongestWord)
        return QStringLiteral("a word of %1 characters").arg(longestWord);
    return QString();
}
