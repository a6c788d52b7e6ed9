#pragma once

#include <QString>

// Rewrites a legal document already reduced to the sanitiser's subset (or one of the built-in
// pages, written in it) into the forms Qt's rich-text renderer draws, so that the dialogs'
// style sheet can reach every part:
// - headings become paragraphs of class "h1" to "h6" (the renderer keeps its own heading
//   sizes whatever a style sheet says);
// - a highlight or important block becomes a box with a 4 px left bar: a table of class
//   "<name>-box" (its fill is the bar) whose cell "<name>-bar" has 4 px of left padding
//   around a table "<name>-fill" (the box's fill) with the content cell "<name>": Qt Quick
//   fills a table wholly but a cell only behind its lines, so fills go on tables; the other
//   styled boxes a one-cell table "<name>-box";
// - a bullet list a two-column table spanning the width, a 16 px cell holding the bullet
//   (class "bullet") and the item (class "li"); numbered lists number their first column;
// - every table spans the width with a grid and 8 px of cell padding, of class "doc-table",
//   its cells of class "cell".
// - a block whose text runs past 4096 characters is split into blocks at its next break
//   opportunity (text in no block of its own goes on in a div), and a run of 64 characters
//   without white space gets a zero-width space (the renderer lays out a block as a whole, and
//   an unbreakable word costs it dearly). Both count the characters the reader sees (a
//   character reference is one, and is never cut) across inline elements.
// - an item or a cell whose text runs past kLongestCellText characters goes on in a new row
//   of its table (an item's without a bullet), its blocks and inline elements reopened: the
//   renderer lays out a cell more than once.
// Table layout costs the renderer more with every level of nesting and with their number, so
// tables nest at most kMaxTableDepth deep and a document has at most kMaxTables: further lists
// stay lists, further boxes plain blocks, and further tables lose their markup (a cell ends
// with a space, a row with a line break). Every change of format within a block costs the
// renderer too: a document has at most kMaxInlineElements inline elements (as written out,
// those reopened after a split too), further ones lose their markup.
namespace LegalRendering {
inline constexpr int kMaxTableDepth = 3;
inline constexpr int kMaxTables = 200;
inline constexpr int kMaxInlineElements = 2000;
inline constexpr qsizetype kLongestCellText = 4096;
QString rendererForm(const QString &safeHtml);
} // namespace LegalRendering
