#pragma once

#include <QList>
#include <algorithm>
#include <QPair>
#include <QString>

// Legal documents of the shapes that froze the dialogs, each of about `size` characters:
// an unclosed tag, an unclosed quote, deep nesting of divs, lists and tables, one endless
// paragraph, text made of markup characters, and the shapes the renderer gets as one long
// word or one huge block: runs split by inline tags, runs of character references, a long
// link, and long text in a cell, an item or outside any block.
namespace HostileLegalHtml {

inline QString filled(const QString &head, const QString &unit, const QString &tail, qsizetype size) {
    const qsizetype count = std::max<qsizetype>(1, (size - head.size() - tail.size()) / unit.size());
    return head + unit.repeated(count) + tail;
}

inline QList<QPair<QString, QString>> shapes(qsizetype size) {
    const qsizetype half = size / 2;
    const auto nested = [half](const QString &open, const QString &close) {
        const qsizetype depth = half / (open.size() + close.size() + 1);
        return open.repeated(depth) + QStringLiteral("x") + close.repeated(depth);
    };
    return {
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
    };
}

} // namespace HostileLegalHtml
