#pragma once

#include <QList>
#include <algorithm>
#include <QPair>
#include <QString>

// Legal documents of the shapes that froze the dialogs or lost text, each of about `size`
// characters: an unclosed tag, an unclosed quote, deep nesting of divs, lists and tables, one
// endless paragraph, text made of markup characters, the shapes the renderer gets as one long
// word or one huge block (runs split by inline tags, runs of character references, a long
// link, long text in a cell, an item, a box or outside any block), lists, tables and rows of
// any length, line breaks, tiny paragraphs, boxes in cells, scripts whose characters must
// not break, no-break spaces, references the renderer does not know, unclosed quotes in
// dropped elements, captions and text in a table outside its cells, and runs that are one
// grapheme without end, at that size and at 32 K.
namespace HostileLegalHtml {

inline QString filled(const QString &head, const QString &unit, const QString &tail, qsizetype size) {
    const qsizetype count = std::max<qsizetype>(1, (size - head.size() - tail.size()) / unit.size());
    return head + unit.repeated(count) + tail;
}

// Runs that Unicode makes one grapheme however long they go, each one paragraph.
inline constexpr qsizetype kEndlessClusterSmall = 32 * 1024;
inline QList<QPair<QString, QString>> endlessClusters(qsizetype size, const QString &suffix = QString()) {
    return {
        {"emoji joined without end" + suffix, filled("<p>", "\U0001F468\u200D", "\U0001F469</p>", size)},
        {"hearts joined without end" + suffix, filled("<p>", "\u2764\uFE0F\u200D", "\u2764\uFE0F</p>", size)},
        {"combining marks without end" + suffix, filled("<p>e", "\u0301", "</p>", size)},
        {"variation selectors without end" + suffix, filled("<p>\u2764", "\uFE0F", "</p>", size)},
        {"Hangul leading jamo without end" + suffix, filled("<p>", "\u1100", "\u1161</p>", size)},
    };
}

inline QList<QPair<QString, QString>> shapes(qsizetype size) {
    const qsizetype half = size / 2;
    const auto nested = [half](const QString &open, const QString &close) {
        const qsizetype depth = half / (open.size() + close.size() + 1);
        return open.repeated(depth) + QStringLiteral("x") + close.repeated(depth);
    };
    QList<QPair<QString, QString>> all = {
        {"unclosed tags", filled("<p>Terms</p>", "<b ", "", size)},
        {"unclosed quote", filled("<p title=\"", "a<b>c</b> ", "", size)},
        {"unclosed quotes in many tags", filled("", "<i a='x> ", "", size)},
        {"nested divs", nested("<div>", "</div>")},
        {"nested lists", nested("<ul><li>", "</li></ul>")},
        {"nested tables", nested("<table><tr><td>", "</td></tr></table>")},
        {"nested boxes", nested("<div class=\"important\">", "</div>")},
        {"unclosed nesting", filled("", "<div><ul><li><table><tr><td>", "", size)},
        {"one paragraph", filled("<p>", "lorem ipsum dolor sit amet ", "</p>", size)},
        {"many tables", filled("", "<table><tr><th>a</th><td>b</td></tr></table>", "", size)},
        {"ampersands and brackets", filled("", "&&<<>>&#;&#x;<", "", size)},
        {"unclosed comment", filled("<p>a</p><!--", "<b>", "", size)},
        {"a word split by inline tags", filled("<p>", "aaa<b>aaa</b>", "</p>", size)},
        {"alternating inline elements", filled("<p>", "<b>lorem</b> <i>ipsum</i> <a>dolor</a> ", "</p>", size)},
        {"character references", filled("<p>", "&amp;&#169;&lt;&#x41;", "</p>", size)},
        {"a long link", filled("<p><a href=\"https://example.com/\">https://example.com/?", "page=1&amp;", "lang=en</a></p>", size)},
        {"a long cell", filled("<table><tr><td>", "lorem <em>ipsum</em> ", "</td></tr></table>", size)},
        {"a long item", filled("<ul><li>", "lorem<b>ipsum</b>", "</li></ul>", size)},
        {"long bare text", filled("", "lorem <u>ipsum</u> ", "", size)},
        {"a list of short items", filled("<ul>", "<li>a</li>", "</ul>", size)},
        {"a list of one-sentence items",
         filled("<ul>", "<li>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</li>", "</ul>", size)},
        {"a table of many rows", filled("<table>", "<tr><td>a</td></tr>", "</table>", size)},
        {"a row of many cells", filled("<table><tr>", "<td>a</td>", "</tr></table>", size)},
        {"line breaks", filled("<p>", "a<br>", "</p>", size)},
        {"tiny paragraphs", filled("", "<p>a</p>", "", size)},
        {"boxes in cells", filled("<table><tr><td>", "<div class=\"important\">lorem ipsum</div>", "</td></tr></table>", size)},
        {"a long box", filled("<div class=\"highlight\">", "lorem ipsum dolor ", "</div>", size)},
        {"a long cell of three columns", filled("<table><tr><td>a</td><td>", "lorem ipsum ", "</td><td>c</td></tr></table>", size)},
        {"Thai", filled("<p>", "\u0E01\u0E32\u0E23\u0E43\u0E0A\u0E49\u0E1A\u0E23\u0E34\u0E01\u0E32\u0E23\u0E19\u0E35\u0E49", "</p>", size)},
        {"Devanagari", filled("<p>", "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F", "</p>", size)},
        {"emoji", filled("<p>", "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1E9\U0001F1EA\U0001F600", "</p>", size)},
        {"combining marks", filled("<p>", "e\u0301a\u0308\u0323", "</p>", size)},
        {"no-break spaces", filled("<p>", "100&nbsp;kg\u00A0", "</p>", size)},
        {"unknown references", filled("<p>", "&check;&NewLine;&#x110000;&bogus;", "</p>", size)},
        {"unclosed quotes in dropped elements", filled("<noscript><a title=\"x></noscript><p>", "lorem ipsum ", "</p>", size)},
        {"captions", filled("", "<table><caption>lorem</caption><tr><td>a</td></tr></table>", "", size)},
        {"text in a table outside its cells", filled("", "<table>lorem<tr>ipsum<td>a</td></tr></table>", "", size)},
        {"text in a list outside its items", filled("", "<ul>lorem<li>a</li></ul>", "", size)},
    };
    return all + endlessClusters(size) + endlessClusters(std::min(size, kEndlessClusterSmall), QStringLiteral(" of 32 K"));
}

} // namespace HostileLegalHtml
