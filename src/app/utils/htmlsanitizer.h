#pragma once

#include <QString>

// Reduces HTML from the backend to the formatting the legal dialogs style, so that showing
// a document can never run anything or load anything from the network.
//
// Kept, without any attribute: headings, paragraphs, line breaks, lists, strong/em/b/i/u,
// tables, div and span, and links (shown, but with no address to follow). A class attribute
// is kept only when it names one of the dialogs' styled classes. Dropped with everything
// inside them: script, style, head, iframe, object, embed, svg, math, forms and media.
// Dropped alone, their content kept as text: every other element (images, link and meta
// are dropped outright). Comments, doctype and processing instructions go; text keeps its
// character references, and a stray "<", ">" or "&" comes out escaped.
namespace HtmlSanitizer {
QString sanitize(const QString &html);
// Plain text as HTML: escaped, a blank line starting a new paragraph, a line break kept.
QString plainTextAsHtml(const QString &text);
} // namespace HtmlSanitizer
