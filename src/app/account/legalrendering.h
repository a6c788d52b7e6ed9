#pragma once

#include <QList>
#include <QString>

// A legal document already reduced to the sanitiser's subset (or one of the built-in pages,
// written in it) as the blocks the dialogs show, each a row of their scrolling area and a
// small document of its own for Qt's rich-text renderer, in the forms it draws so that the
// dialogs' style sheet reaches every part:
// - headings become paragraphs of class "h1" to "h6" (the renderer keeps its own heading
//   sizes whatever a style sheet says);
// - a box that stands alone (highlight, important, privacy-commitment, contact-info or
//   rights-box outside any other element) has blocks of its own, its text in a div of its
//   class, and the dialogs draw its fill, bar and inner spacing around them; so has a table of
//   one data cell standing alone, its text in a div of class "cell" (and the table's classes),
//   around which the dialogs draw the table's grid and the cell's padding, a box in it keeping
//   its fill without its bar as in any cell;
// - a highlight or important block elsewhere becomes a box with a 4 px left bar: a table of class
//   "<name>-box" (its fill is the bar) whose cell "<name>-bar" has 4 px of left padding
//   around a table "<name>-fill" (the box's fill) with the content cell "<name>": Qt Quick
//   fills a table wholly but a cell only behind its lines, so fills go on tables; inside a
//   table such a box is the fill table alone, without its bar, since every table level is laid
//   out again for each around it; the other styled boxes a one-cell table "<name>-box";
// - a bullet list the renderer's own, every item a list of its own (class "item", the last
//   "item last"), which it lays out as paragraphs; an item going on in the next block, and what
//   stands in the list outside any item, a div "li" at the items' indent, without a marker;
// - a numbered list a two-column table spanning the width (the renderer's own numbers start at
//   one in every block): a cell holding the number the document gives the item (its list's
//   start and type, its own value, counting down in a reversed list; class "bullet number"),
//   as wide in every block of the list as its widest number needs at a 12 px font (the
//   dialogs scale it with their text), and the item (class "li"); what stands in it outside
//   any item is an item without a number;
// - preformatted text a div of class "pre" that keeps its spaces and wraps its lines, each
//   line feed a line break;
// - an element's direction (dir) goes on every block element written of it and in it, in
//   every block it reaches; a div that only sets a direction and stands alone (a document's
//   own) has its parts stand alone in it;
// - every table spans the width with a grid and 8 px of cell padding, of class "doc-table",
//   its cells of class "cell"; what stands in a table or row outside any cell (a caption,
//   stray text) is a cell of its own, across the table outside a row.
// The renderer lays out a document as a whole, and a table cell more than once, so a block
// costs it at most about kBlockCost (text costs a unit a character, elements more, what starts
// a line at least a line's worth, see the .cpp), which keeps it shorter than a page too; inline
// elements keep their markup up to a share of the block's text, further ones lose it (their
// text stays). The document's parts go into a block in their order while they fit, and a part
// that does not fit goes on in the next, its open elements closed and written again there. A
// list goes on in its own list (an item without its marker again), a table in its own table
// (a cell in its own column, beneath empty ones), a box in its own box, a paragraph as a
// paragraph; a table that needs more than one block gives its columns equal widths, so that
// they line up from block to block, and meets the next block on one line of its grid; a row of more than kMaxColumns cells goes on in rows
// below, each cell in its column; a row that fits in a block is never split between blocks; such
// a table outside any other element has blocks of its own (Block::table).
// Text breaks only where a line may (a break inside a run without one is made between
// graphemes, see TextBreaks), and a run of kLongestWord graphemes without a break opportunity
// gets a zero-width space, as does a cluster longer than a real one between its pieces (a
// line break after a piece of marks stacked on nothing); text after a div gets a line break,
// since the renderer would go on with the div's paragraph; text going on in the next block does so at a sentence's end where
// one comes shortly before the block is full. Tables nest at most kMaxTableDepth deep in a block:
// deeper lists stay lists, deeper boxes plain blocks, and deeper tables lose their markup (a
// cell ends with a space, a row with a line break).
namespace LegalRendering {
inline constexpr int kMaxTableDepth = 3;
// The box of the blocks of a table's lone cell.
inline constexpr const char *kCellFrame = "cell";
inline constexpr qsizetype kBlockCost = 2048;
inline constexpr int kMaxColumns = 6;
inline constexpr int kLongestWord = 64;
// What starts a line (a paragraph, an item, a row, a line break) costs at least a line of text
// and its margin, so that a block of short lines is no taller than one of prose.
inline constexpr qsizetype kLineCost = 64;

struct Block {
    QString html;
    // "p" or "h1" to "h6" when the block starts (or ends) with a whole paragraph of that kind,
    // "item" or "list" with a bullet item (the list's last), whose top (or bottom) margin then
    // stands between it and the block before (or after).
    QString leading;
    QString trailing;
    // The class of the box the block is (a part of), which the dialogs frame: its fill, bar and
    // inner spacing, above where the box starts and below where it ends.
    QString box;
    bool boxStarts = false;
    bool boxEnds = false;
    // A part of a table going on over several blocks, outside any other element, and nothing
    // else: the dialogs draw it as one grid (LegalTableBlock).
    bool table = false;
    bool operator==(const Block &) const = default;
};

QList<Block> blocksOf(const QString &safeHtml);
} // namespace LegalRendering
