#pragma once

#include <QString>
#include <QStringView>

// Reduces HTML from the backend to the formatting the legal dialogs style, so that showing
// a document can never run anything or load anything from the network.
//
// Kept: headings, paragraphs, line breaks and rules, lists, strong/em/b/i/u, tables, div and
// span, preformatted text, and links (shown, but with no address to follow). Of attributes
// only these: a class naming one of the dialogs' styled classes, a direction (dir: ltr, rtl,
// auto), a numbered list's start, type (1, a, A, i, I) and reversed, an item's value.
// Elements a renderer shows as blocks (section, article, header, footer, address, figure,
// definition lists, details and its summary, shown first, ...) stay blocks, as divs (menu and
// dir as lists); html and body with a direction become a div with it. Dropped with
// everything inside them: script, style, head, iframe, object, embed, svg, math, forms and
// media, and what the document hides (hidden, an inline display:none, a dialog not open).
// Dropped alone, their content kept as text: every other element (images, link and meta are
// dropped outright). Comments, doctype and processing instructions go; text keeps its
// character references, each written with its ";" (the standard's legacy names and numbers
// may come without), and a stray "<", ">" or "&" comes out escaped; line ends are line feeds.
//
// One pass over the text, whatever it holds: a tag or quoted value that never closes turns
// the rest of the document into text, and elements nested deeper than kMaxDepth lose their
// markup (their text stays, apart from the text around them as a renderer shows it: a block
// by a line break, a cell by a space), so neither this pass nor the renderer can be made to
// crawl.
namespace HtmlSanitizer {
inline constexpr int kMaxDepth = 32;
// Documents longer than this (in characters) are refused by their reader, not sanitised.
inline constexpr qsizetype kMaxDocumentChars = 512 * 1024;

QString sanitize(const QString &html);
// The length of the character reference at text[0] == '&' ("&amp;", "&#169;", "&#x41;"), 0
// when there is none: the references the sanitiser keeps, one character of the text each.
qsizetype referenceLength(QStringView text);
// Plain text as HTML: a short line standing alone is a heading, lines starting with "- ",
// "* " or "• " are list items, any other block a paragraph; everything escaped.
QString plainTextAsHtml(const QString &text);
} // namespace HtmlSanitizer
