#pragma once

#include "app/account/characterreferences.h"
#include "app/account/htmlsanitizer.h"

#include <QString>

// The text of legal markup as a reader sees it, for checks of what the dialogs show.
namespace MarkupText {

inline bool isZeroWidthSpace(QChar c) { return c == QChar(0x200B); }

// The characters that print, in their order: no white space (no-break spaces and line
// separators too) and no zero-width space.
inline QString printed(const QString &text) {
    QString out;
    for (const QChar c : text)
        if (!c.isSpace() && !isZeroWidthSpace(c))
            out += c;
    return out;
}

// The text of markup in the sanitiser's subset, its references decoded.
inline QString textOf(const QString &safeHtml) {
    QString text;
    for (qsizetype i = 0; i < safeHtml.size(); ++i) {
        if (safeHtml[i] == QLatin1Char('<')) {
            const qsizetype end = safeHtml.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                break;
            i = end;
        } else if (const qsizetype length = safeHtml[i] == QLatin1Char('&') ? HtmlSanitizer::referenceLength(QStringView(safeHtml).mid(i)) : 0) {
            text += CharacterReferences::decoded(QStringView(safeHtml).mid(i, length));
            i += length - 1;
        } else {
            text += safeHtml[i];
        }
    }
    return text;
}

} // namespace MarkupText
