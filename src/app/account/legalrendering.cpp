#include "legalrendering.h"

#include "markuptree.h"
#include "textbreaks.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace LegalRendering;

// What writing a part costs the renderer: a unit a character of text (more inside tables, whose
// cells it lays out more than once), more for an element, most for a table cell; a change of
// format costs it like a short word.
constexpr qsizetype kInlineCost = 16;
constexpr qsizetype kElementCost = 16;
constexpr qsizetype kCellCost = 32;
// The outer line of a table's grid: its border and its cells', 1 px each.
constexpr int kGridEdge = 2;
// An inline element keeps its markup while the block holds fewer than kInlineAllowance of them,
// or than one for every kCharactersPerInline characters of its text: every change of format is a
// run the renderer shapes apart (in a table once for every layout of its cell), so text changing
// format every few characters costs it several times what prose does. Past that the text stays,
// its format goes.
constexpr int kInlineAllowance = 24;
constexpr qsizetype kCharactersPerInline = 64;
// Text going on in the next block ends its block at a sentence's end that comes up to
// kSentenceEarly before the block is full, else at the first place once it is.
constexpr qsizetype kSentenceEarly = 320;
// Inside a run without a break opportunity, the places beside a no-break character or after
// a virama are taken only when the run gets this long.
constexpr int kLongestGluedRun = 4 * kLongestWord;

// Whether a character may go on a cluster of others past a real one's length (a mark, a
// joiner, a jamo, an emoji's half): text holding none is written without asking where it
// breaks.
bool mayJoinOn(QChar c) {
    const char16_t u = c.unicode();
    return c.isSurrogate() || !TextBreaks::takesRoom(u) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0xA960 && u <= 0xA97F) ||
           (u >= 0xD7B0 && u <= 0xD7FF);
}

bool isInline(const QString &name) {
    static const QStringList names = {"strong", "b", "em", "i", "u", "a", "span"};
    return names.contains(name);
}

bool isHeading(const QString &name) { return name.size() == 2 && name[0] == QLatin1Char('h') && name[1].isDigit(); }

bool isCell(const MarkupNode &node) { return node.name == QLatin1String("td") || node.name == QLatin1String("th"); }

// Whether the node starts a line of its own where it stands (cells stand side by side).
bool startsLine(const MarkupNode &node) { return !node.isText() && !isInline(node.name) && !isCell(node); }

// The first of names in a class list, or "".
QString firstClass(const QString &classes, std::initializer_list<const char *> names) {
    const QStringList list = classes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const char *name : names)
        if (list.contains(QLatin1String(name)))
            return QLatin1String(name);
    return QString();
}

QString classAttribute(const QString &classes) {
    return classes.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(classes);
}

// Fills in what each node costs, its children's included (text in a cell or item as in one
// table, the most common case).
qsizetype costOf(MarkupNode &node, bool inCell = false) {
    const bool cell = isCell(node) || node.name == QLatin1String("li");
    qsizetype cost = node.isText() ? node.text.size() * (inCell ? 2 : 1) : isInline(node.name) ? kInlineCost : isCell(node) ? kCellCost : kElementCost;
    if (node.name == QLatin1String("li"))
        cost += kCellCost * 2;
    if (startsLine(node))
        cost += kLineCost;
    for (MarkupNode &child : node.children)
        cost += costOf(child, inCell || cell);
    node.cost = cost;
    return cost;
}

// An element as written into a block.
struct Frame {
    QString open;   // where it starts
    QString reopen; // in a block that continues it
    QString close;
    QString reclose;          // of reopen, when it differs
    bool continued = false;   // opened again in this block
    qsizetype cost = 0;       // of open
    qsizetype reopenCost = 0; // of reopen
    int tables = 0;     // table levels it opens
    bool grid = false;  // a table drawn with a grid
    bool inlineElement = false;
    QString kind;       // of a paragraph whose margins may stand between blocks
    // A list or data table whose margins a block ending inside it must give up: where in the
    // block its bottom margin's style goes, and whether its tag there has a style already.
    bool hasMargins = false;
    qsizetype marginAt = -1;
    bool styled = false;
};

// A table tag; a table going on from the block before keeps no top margin.
QString tableTag(const QString &attributes, bool continued) {
    return QStringLiteral("<table %1%2>").arg(attributes, continued ? QStringLiteral(" style=\"margin-top:0px\"") : QString());
}

// A run of parts of a table or list written as one row or item: a row, a lone item, or what
// stands outside any.
struct Group {
    const MarkupNode *element = nullptr; // the tr or li, or none for loose parts
    std::vector<const MarkupNode *> loose;
    qsizetype cost = 0;
};

// The rows of a table (through thead and tbody) or the items of a list, loose parts gathered
// in groups of their own; blank text between them goes.
void gather(const MarkupNode &parent, const QString &member, std::vector<Group> &groups) {
    for (const MarkupNode &child : parent.children) {
        if (child.isBlank())
            continue;
        if (member == QLatin1String("tr") && (child.name == QLatin1String("thead") || child.name == QLatin1String("tbody"))) {
            gather(child, member, groups);
        } else if (child.name == member) {
            groups.push_back(Group{&child, {}, child.cost});
        } else {
            if (groups.empty() || groups.back().element)
                groups.emplace_back();
            groups.back().loose.push_back(&child);
            groups.back().cost += child.cost;
        }
    }
}

// The cells of a row in their order, every cell a group of its own and the loose parts between
// cells gathered in one.
std::vector<Group> cellsOf(const MarkupNode &row) {
    std::vector<Group> cells;
    for (const MarkupNode &child : row.children) {
        if (child.isBlank())
            continue;
        if (isCell(child))
            cells.push_back(Group{&child, {}, child.cost});
        else if (!cells.empty() && !cells.back().element)
            cells.back().loose.push_back(&child), cells.back().cost += child.cost;
        else
            cells.push_back(Group{nullptr, {&child}, child.cost});
    }
    return cells;
}

// The data cell of a table that holds nothing else (blank text aside), or none.
const MarkupNode *loneCellOf(const MarkupNode &table) {
    if (table.name != QLatin1String("table"))
        return nullptr;
    std::vector<Group> rows;
    gather(table, QStringLiteral("tr"), rows);
    if (rows.size() != 1 || !rows.front().element)
        return nullptr;
    const std::vector<Group> cells = cellsOf(*rows.front().element);
    return cells.size() == 1 && cells.front().element && cells.front().element->name == QLatin1String("td") ? cells.front().element : nullptr;
}

// The width of a list's marker column for a font of 12 px: the bullets' indent, wider for
// markers of more than two characters ("10.") (the dialogs scale it with their text).
int markerWidth(qsizetype widestMarker) {
    constexpr int kIndent = 16;
    constexpr int kCharacter = 7;
    return kIndent + kCharacter * std::max(0, int(widestMarker) - 2);
}

// A number as a list of the type writes it ("1", "a", "A", "i" or "I"); letters and roman
// numerals fall back to digits outside their range.
QString numberAs(qlonglong number, const QString &type) {
    if ((type == QLatin1String("a") || type == QLatin1String("A")) && number > 0) {
        QString letters;
        for (qlonglong n = number; n > 0; n = (n - 1) / 26)
            letters.prepend(QChar(u'a' + char16_t((n - 1) % 26)));
        return type == QLatin1String("A") ? letters.toUpper() : letters;
    }
    if ((type == QLatin1String("i") || type == QLatin1String("I")) && number > 0 && number < 4000) {
        static const std::pair<int, const char *> numerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                               {90, "xc"},  {50, "l"},    {40, "xl"}, {10, "x"},   {9, "ix"},
                                                               {5, "v"},    {4, "iv"},    {1, "i"}};
        QString roman;
        qlonglong n = number;
        for (const auto &[value, numeral] : numerals)
            for (; n >= value; n -= value)
                roman += QLatin1String(numeral);
        return type == QLatin1String("I") ? roman.toUpper() : roman;
    }
    return QString::number(number);
}

// The markers of a numbered list's parts in their order ("" for what stands outside any item).
QStringList markersOf(const MarkupNode &list, const std::vector<Group> &items) {
    const bool reversed = !list.attribute(QLatin1String("reversed")).isEmpty();
    const qlonglong count = std::count_if(items.begin(), items.end(), [](const Group &item) { return item.element; });
    const QString start = list.attribute(QLatin1String("start"));
    qlonglong number = start.isEmpty() ? (reversed ? count : 1) : start.toLongLong();
    const QString type = list.attribute(QLatin1String("type"));
    QStringList markers;
    for (const Group &item : items) {
        if (!item.element) {
            markers.append(QString());
            continue;
        }
        if (const QString value = item.element->attribute(QLatin1String("value")); !value.isEmpty())
            number = value.toLongLong();
        markers.append(numberAs(number, type) + QLatin1Char('.'));
        number += reversed ? -1 : 1;
    }
    return markers;
}

class BlockWriter {
public:
    QList<Block> finish() {
        endBlock();
        return _blocks;
    }

    void write(const MarkupNode &node) {
        if (node.isText()) {
            writeText(node.text);
            return;
        }
        if (node.name == QLatin1String("br")) {
            writeLineBreak();
            return;
        }
        if (node.name == QLatin1String("hr")) {
            room(kLineCost);
            wrote();
            _html += QStringLiteral("<hr/>");
            _cost += kLineCost;
            newLine();
            _afterBlock = true;
            return;
        }
        if (isInline(node.name)) {
            if (_inlines >= std::max<qsizetype>(kInlineAllowance, _blockText / kCharactersPerInline)) {
                writeChildren(node.children);
                return;
            }
            ++_inlines;
            startLineAfterDiv();
            Frame frame = plainFrame(node, kInlineCost);
            frame.inlineElement = true;
            push(frame);
            writeChildren(node.children);
            pop();
            return;
        }
        // A direction reaches every block of the element that sets it.
        const QString outer = _direction;
        if (!node.dir.isEmpty())
            _direction = node.dir;
        if (isDirectionScope(node)) {
            writeChildren(node.children);
        } else {
            room(node.cost);
            _cost += kLineCost;
            newLine();
            writeElement(node);
            newLine();
            _afterBlock = true;
        }
        _direction = outer;
    }

private:
    // A line break where a block ends is that block's end.
    void writeLineBreak() {
        if (over()) {
            cut();
        } else {
            wrote();
            _html += QStringLiteral("<br/>");
            _cost += kLineCost;
            _opened = false;
        }
        newLine();
    }

    void writeChildren(const std::vector<MarkupNode> &children) {
        for (const MarkupNode &child : children)
            write(child);
    }

    // The renderer goes on with the paragraph of a div that just ended in the text after it:
    // a line break starts that text's own (an empty div has no paragraph to go on with).
    void startLineAfterDiv() {
        static const QRegularExpression emptyDiv(QStringLiteral("<div[^>]*></div>$"));
        if (!_html.endsWith(QLatin1String("</div>")) || emptyDiv.match(QStringView(_html).right(200)).hasMatch())
            return;
        _html += QStringLiteral("<br/>");
        _cost += kLineCost;
    }

    // A div standing alone that does nothing but set a direction (a document's own): its parts
    // stand alone in it, each with that direction.
    bool isDirectionScope(const MarkupNode &node) const {
        return _frames.empty() && node.name == QLatin1String("div") && node.classes.isEmpty() && !node.dir.isEmpty();
    }

    void writeElement(const MarkupNode &node) {
        const QString &name = node.name;
        const bool paragraph = name == QLatin1String("p") || name == QLatin1String("div") || name == QLatin1String("blockquote");
        if (isHeading(name)) {
            Frame frame = plainFrame(node, kElementCost);
            frame.open = frame.reopen = QStringLiteral("<p class=\"%1\">").arg(node.classes.isEmpty() ? name : name + QLatin1Char(' ') + node.classes);
            frame.close = QStringLiteral("</p>");
            frame.kind = name;
            writeIn(frame, node.children);
        } else if (const QString box = firstClass(node.classes, {"highlight", "important", "privacy-commitment", "contact-info", "rights-box"});
                   paragraph && !box.isEmpty() && _frames.empty()) {
            writeFramedBlocks(box, QString(), node.children);
        } else if (const MarkupNode *cell = _frames.empty() ? loneCellOf(node) : nullptr) {
            writeFramedBlocks(QLatin1String(kCellFrame), node.classes, cell->children);
        } else if (const QString bar = firstClass(node.classes, {"highlight", "important"});
                   paragraph && !bar.isEmpty() && _tableDepth == 0 && _box != QLatin1String(kCellFrame)) {
            // Qt Quick fills a cell only behind its lines, a table wholly: the bar is the outer
            // table's fill showing in its cell's left padding, around a table of the box's fill.
            Frame frame;
            frame.open = frame.reopen =
                QStringLiteral("<table class=\"box %1-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                               "<td class=\"%1-bar\"><table class=\"%1-fill\" width=\"100%\" cellspacing=\"0\" "
                               "cellpadding=\"0\"><tr><td class=\"%1\">")
                    .arg(bar);
            frame.close = QStringLiteral("</td></tr></table></td></tr></table>");
            frame.cost = 2 * kCellCost;
            frame.tables = 2;
            writeIn(frame, node.children);
        } else if (paragraph && !bar.isEmpty() && _tableDepth < kMaxTableDepth) {
            // Inside a table each level of tables more is laid out again for every one around
            // it: there (and in a cell the dialogs frame, which looks the same) the box keeps its
            // fill and gives up its bar.
            writeBox(QStringLiteral("box %1-fill").arg(bar), bar, node);
        } else if (const QString box = firstClass(node.classes, {"privacy-commitment", "contact-info", "rights-box"});
                   paragraph && !box.isEmpty() && _tableDepth + 1 <= kMaxTableDepth) {
            writeBox(QStringLiteral("box %1-box").arg(box), box, node);
        } else if (name == QLatin1String("ul")) {
            writeBulletList(node);
        } else if (name == QLatin1String("ol") && _tableDepth < kMaxTableDepth) {
            writeNumberedList(node);
        } else if (name == QLatin1String("table") && _tableDepth < kMaxTableDepth) {
            writeTable(node);
        } else if (name == QLatin1String("table") || name == QLatin1String("thead") || name == QLatin1String("tbody") ||
                   name == QLatin1String("tr") || isCell(node)) {
            // A table too deep to draw, or its parts astray: its text where it stands.
            writeChildren(node.children);
            if (name == QLatin1String("tr"))
                writeLineBreak();
            else if (isCell(node))
                writeText(QStringLiteral(" "));
        } else if (name == QLatin1String("pre")) {
            writePre(node);
        } else {
            Frame frame = plainFrame(node, kElementCost);
            if (name == QLatin1String("p"))
                frame.kind = name;
            writeIn(frame, node.children);
        }
    }

    // Preformatted text keeps its spaces and lines (a line feed a line break, so that a block
    // may end there), and wraps a line longer than the row; a line feed just before its end
    // ends no line.
    void writePre(const MarkupNode &node) {
        Frame frame = plainFrame(node, kElementCost);
        frame.open = frame.reopen = QStringLiteral("<div class=\"pre\" style=\"white-space:pre-wrap\">");
        frame.close = QStringLiteral("</div>");
        std::vector<MarkupNode> children = node.children;
        if (!children.empty() && children.back().isText() && children.back().text.endsWith(QLatin1Char('\n')))
            children.back().text.chop(1);
        ++_pre;
        writeIn(frame, children);
        --_pre;
    }

    // A box of one table level: a table of class tableClass around its content cell.
    void writeBox(const QString &tableClass, const QString &cellClass, const MarkupNode &node) {
        Frame frame;
        frame.open = frame.reopen = QStringLiteral("<table class=\"%1\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                                                   "<td class=\"%2\">")
                                        .arg(tableClass, cellClass);
        frame.close = QStringLiteral("</td></tr></table>");
        frame.cost = kCellCost;
        frame.tables = 1;
        writeIn(frame, node.children);
    }

    // A box or a table's lone cell standing alone has blocks of its own, which the dialogs
    // frame: its text is laid out as paragraphs, where a box drawn as tables is laid out once
    // for every level of them, and a cell twice more.
    void writeFramedBlocks(const QString &frameName, const QString &classes, const std::vector<MarkupNode> &children) {
        startOwnBlocks();
        _box = frameName;
        _boxStarts = true;
        Frame frame;
        frame.open = frame.reopen = QStringLiteral("<div class=\"%1\">").arg(classes.isEmpty() ? frameName : frameName + QLatin1Char(' ') + classes);
        frame.close = QStringLiteral("</div>");
        frame.cost = kElementCost;
        writeIn(frame, children);
        cut();
    }

    // Ends the block before a part that has blocks of its own. The renderer shows no paragraph's
    // bottom margin above a table, nor above a frame.
    void startOwnBlocks() {
        if (_trailing == QLatin1String("p") || isHeading(_trailing))
            _trailing.clear();
        cut();
    }

    // Every item a list of its own, the renderer's own bullet list: it lays it out as
    // paragraphs, where a table it lays out twice. An item going on in the next block, and what
    // stands in the list outside any item, is a paragraph at the items' indent, without a marker.
    void writeBulletList(const MarkupNode &list) {
        std::vector<Group> items;
        gather(list, QStringLiteral("li"), items);
        for (size_t i = 0; i < items.size(); ++i) {
            const Group &item = items[i];
            room(item.cost + kCellCost);
            // The list's own margin below its last item.
            const QString last = i + 1 == items.size() ? QStringLiteral(" last") : QString();
            const QString unmarked = QStringLiteral("<div class=\"li%1\">").arg(last);
            Frame frame;
            // Qt Quick draws a bullet in the colour of the text drawn before it: a paragraph of
            // no height gives it the items' colour.
            frame.open = item.element ? QStringLiteral("<p class=\"pen\">\u200B</p><ul class=\"item%1\"><li>").arg(last) : unmarked;
            frame.close = item.element ? QStringLiteral("</li></ul>") : QStringLiteral("</div>");
            frame.reopen = unmarked;
            frame.reclose = QStringLiteral("</div>");
            frame.cost = kCellCost + kLineCost;
            // The margin below an item, the list's below its last, stands between two blocks too.
            frame.kind = last.isEmpty() ? QStringLiteral("item") : QStringLiteral("list");
            writeIn(frame, item);
        }
    }

    // Numbered lists stay two-column tables: the renderer's own numbers start at one in every
    // block. Each item has the number the document gives it (the list's start, an item's value,
    // counting down in a reversed list), written as the list's type has it.
    void writeNumberedList(const MarkupNode &list) {
        const QString attributes = QStringLiteral("class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"");
        push(tableFrame(attributes));
        std::vector<Group> items;
        gather(list, QStringLiteral("li"), items);
        const QStringList markers = markersOf(list, items);
        // Every block of the list gives its markers the column its widest needs.
        qsizetype widest = 0;
        for (const QString &marker : markers)
            widest = std::max(widest, marker.size());
        const QString markerCell = QStringLiteral("<td class=\"bullet number\" width=\"%1\">").arg(markerWidth(widest));
        for (size_t i = 0; i < items.size(); ++i) {
            const Group &item = items[i];
            room(item.cost + 2 * kCellCost);
            Frame frame;
            frame.open = QStringLiteral("<tr>%1%2</td><td class=\"li\">").arg(markerCell, markers[qsizetype(i)]);
            frame.reopen = QStringLiteral("<tr>%1</td><td class=\"li\">").arg(markerCell);
            frame.close = QStringLiteral("</td></tr>");
            frame.cost = 2 * kCellCost + kLineCost;
            push(frame);
            newLine();
            writeGroup(item);
            newLine();
            pop();
        }
        pop();
    }

    void writeTable(const MarkupNode &table) {
        std::vector<Group> rows;
        gather(table, QStringLiteral("tr"), rows);
        int columns = 1;
        for (const Group &row : rows)
            if (row.element)
                columns = std::max(columns, std::min(int(cellsOf(*row.element).size()), kMaxColumns));
        const bool continues = table.cost > kBlockCost;
        // Shares of the width that add up to all of it (the renderer leaves what they do not
        // take empty).
        const QString width = continues ? QStringLiteral(" width=\"%1%\"").arg(std::floor(1000000.0 / columns) / 10000) : QString();
        // Outside any other element such a table has blocks of its own, drawn as one grid.
        const bool ownBlocks = continues && _frames.empty();
        if (ownBlocks) {
            startOwnBlocks();
            _table = true;
        }
        const QString classes = table.classes.isEmpty() ? QStringLiteral("doc-table") : QStringLiteral("doc-table ") + table.classes;
        Frame grid = tableFrame(QStringLiteral("class=\"%1\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\"").arg(classes));
        grid.grid = true;
        push(grid);
        for (const Group &row : rows) {
            room(row.cost + kElementCost);
            if (!row.element) {
                Frame across;
                across.open = across.reopen = QStringLiteral("<tr><td class=\"cell\" colspan=\"%1\">").arg(columns);
                across.close = QStringLiteral("</td></tr>");
                across.cost = kCellCost + kLineCost;
                writeIn(across, row);
                continue;
            }
            writeRow(*row.element, columns, width);
        }
        pop();
        if (ownBlocks) {
            cut();
            _table = false;
        }
    }

    // Cells past the last column go on in a row below, each in its column; a row that fits in a
    // block stays whole in one, and a cell of a longer row that goes on in a later block stands
    // there beneath empty cells, in its own column.
    void writeRow(const MarkupNode &row, int columns, const QString &width) {
        Frame frame;
        frame.open = frame.reopen = QStringLiteral("<tr>");
        frame.close = QStringLiteral("</tr>");
        frame.cost = kElementCost + kLineCost;
        push(frame);
        const std::vector<Group> cells = cellsOf(row);
        const bool whole = row.cost + kElementCost <= kBlockCost;
        _holding += whole;
        int index = 0;
        int next = 0; // the column the row's next cell takes in the block
        for (const Group &cell : cells) {
            const int column = index++ % columns;
            const int cuts = _cuts;
            room(cell.cost + kCellCost);
            if (_cuts != cuts) { // the row goes on in a new block
                next = 0;
            } else if (column == 0 && index > 1) {
                _html += QStringLiteral("</tr><tr>");
                _cost += kElementCost + kLineCost;
                next = 0;
            }
            const QString name = cell.element ? cell.element->name : QStringLiteral("td");
            const QString classes = cell.element && !cell.element->classes.isEmpty() ? QStringLiteral("cell ") + cell.element->classes
                                                                                      : QStringLiteral("cell");
            const QString empty = QStringLiteral("<td class=\"cell\"%1></td>").arg(width);
            Frame frame;
            frame.open = empty.repeated(column - next) + QStringLiteral("<%1 class=\"%2\"%3>").arg(name, classes, width);
            frame.reopen = empty.repeated(column) + QStringLiteral("<%1 class=\"%2\"%3>").arg(name, classes, width);
            frame.close = QStringLiteral("</%1>").arg(name);
            frame.cost = kCellCost * (column - next + 1);
            frame.reopenCost = kCellCost * (column + 1);
            push(frame);
            newLine();
            writeGroup(cell);
            newLine();
            pop();
            next = column + 1;
        }
        _holding -= whole;
        pop();
    }

    void writeGroup(const Group &group) {
        if (group.element) {
            writeChildren(group.element->children);
            return;
        }
        for (const MarkupNode *part : group.loose)
            write(*part);
    }

    void writeIn(const Frame &frame, const std::vector<MarkupNode> &children) {
        push(frame);
        writeChildren(children);
        pop();
    }
    void writeIn(const Frame &frame, const Group &group) {
        push(frame);
        newLine();
        writeGroup(group);
        newLine();
        pop();
    }

    static Frame plainFrame(const MarkupNode &node, qsizetype cost) {
        Frame frame;
        frame.open = frame.reopen = QStringLiteral("<%1%2>").arg(node.name, classAttribute(node.classes));
        frame.close = QStringLiteral("</%1>").arg(node.name);
        frame.cost = cost;
        return frame;
    }
    static Frame tableFrame(const QString &attributes) {
        Frame frame;
        frame.open = tableTag(attributes, false);
        frame.reopen = tableTag(attributes, true);
        frame.close = QStringLiteral("</table>");
        frame.cost = kElementCost;
        frame.tables = 1;
        frame.hasMargins = true;
        return frame;
    }

    void push(Frame frame) {
        if (_html.isEmpty() && _frames.empty())
            _leading = frame.kind;
        if (!frame.inlineElement && !_direction.isEmpty()) {
            frame.open = withDirection(frame.open);
            frame.reopen = withDirection(frame.reopen);
        }
        if (frame.reopenCost == 0)
            frame.reopenCost = frame.cost;
        wrote();
        place(frame, frame.open, frame.cost, false);
        _frames.push_back(std::move(frame));
        _opened = true;
    }
    void pop() {
        Frame frame = std::move(_frames.back());
        _frames.pop_back();
        _html += closeOf(frame);
        _tableDepth -= frame.tables;
        if (_frames.empty())
            _trailing = frame.kind;
        _opened = false;
    }
    // The block tags of markup (paragraphs, divs, lists, tables) without a direction given
    // the element's.
    QString withDirection(const QString &markup) const {
        static const QRegularExpression blockTag(QStringLiteral("<(p|div|ul|table)(?=[ >])(?![^>]* dir=)"));
        QString out = markup;
        return out.replace(blockTag, QStringLiteral("<\\1 dir=\"%1\"").arg(_direction));
    }

    static const QString &closeOf(const Frame &frame) { return frame.continued && !frame.reclose.isEmpty() ? frame.reclose : frame.close; }
    // Writes an opening tag of frame into the block.
    void place(Frame &frame, const QString &tag, qsizetype cost, bool continued) {
        if (frame.hasMargins) {
            frame.styled = continued;
            frame.marginAt = _html.size() + tag.size() - (continued ? 2 : 1);
        }
        _html += tag;
        _cost += cost;
        _tableDepth += frame.tables;
    }
    // Of a character of text where it stands.
    qsizetype textCost() const { return 1 + _tableDepth; }
    void wrote() {
        _trailing.clear();
        _afterBlock = false;
    }
    void newLine() {
        _context.clear();
        _cluster = TextBreaks::OpenCluster();
        _sinceBreak = 0;
        _lastCounted = false;
    }

    // Whether the block is full (at a cost of kBlockCost + margin), having taken more than what
    // it continues.
    bool over(qsizetype margin = 0) const { return _holding == 0 && _cost >= kBlockCost + margin && _cost > _reopened; }
    // Starts a new block unless this one has room for a part of that cost; a part too large
    // for any block starts where it stands.
    // The first part of an element never does: the element's own cost held it.
    void room(qsizetype cost) {
        if (_holding == 0 && !_opened && _cost > _reopened && _cost + cost > kBlockCost && cost <= kBlockCost)
            cut();
    }

    // Ends the block here, the elements open closed, and starts the next with them open again.
    // A grid that goes on from the block's outermost element gives up the height of its lower
    // edge too: the renderer still draws that edge, beneath the next block's upper one, so the
    // two read as one line of the grid.
    void cut() {
        for (auto frame = _frames.rbegin(); frame != _frames.rend(); ++frame) {
            if (frame->marginAt < 0)
                continue;
            const QString margin = QStringLiteral("margin-bottom:%1px").arg(frame->grid && frame == std::prev(_frames.rend()) ? -kGridEdge : 0);
            _html.insert(frame->marginAt, frame->styled ? QLatin1Char(';') + margin : QStringLiteral(" style=\"%1\"").arg(margin));
        }
        for (auto frame = _frames.rbegin(); frame != _frames.rend(); ++frame)
            _html += closeOf(*frame);
        const bool between = _frames.empty();
        endBlock();
        ++_cuts;
        _tableDepth = 0;
        for (Frame &frame : _frames) {
            place(frame, frame.reopen, frame.reopenCost, true);
            frame.continued = true;
            _inlines += frame.inlineElement;
        }
        _reopened = _cost;
        _afterBlock = between;
    }
    void endBlock() {
        if (!_html.isEmpty())
            _blocks.append(Block{_html, _leading, _frames.empty() ? _trailing : QString(), _box, _boxStarts, !_box.isEmpty() && _frames.empty(), _table});
        _boxStarts = false;
        if (_frames.empty())
            _box.clear();
        _html.clear();
        _leading.clear();
        _trailing.clear();
        _cost = _reopened = 0;
        _inlines = 0;
        _blockText = 0;
        _afterBlock = true;
    }

    // Text, escaped, broken where a block ends at a break opportunity, and given a zero-width
    // space in a run without one. Read in pieces: the platform's line breaking of some scripts
    // (Thai) takes time growing faster than the text it is given.
    void writeText(const QString &text) {
        // White space after a block shows nothing, but in preformatted text.
        if (text.isEmpty() || (_afterBlock && _pre == 0 && text.trimmed().isEmpty()))
            return;
        if (_pre > 0 && text.contains(QLatin1Char('\n'))) {
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    writeLineBreak();
                if (!lines[i].isEmpty())
                    writeText(lines[i]);
            }
            return;
        }
        if (_html.endsWith(QLatin1String("</div>")) && !text.trimmed().isEmpty())
            startLineAfterDiv();
        wrote();
        if (!writeShort(text)) {
            constexpr qsizetype kPiece = 1024;
            for (qsizetype from = 0; from < text.size(); from += kPiece)
                writePiece(QStringView(text).mid(from, kPiece));
        }
        _opened = false;
    }
    // Text that can neither end the block nor need a zero-width space, written without asking
    // where it may break: the run since the last white space is counted as unbroken.
    bool writeShort(const QString &text) {
        if (_cost + text.size() * textCost() >= kBlockCost)
            return false;
        // The last grapheme of text before, when the places left it to be counted here.
        const bool uncounted = !_lastCounted && !_context.isEmpty() && (!_context.back().isSpace() || _context.back() == QChar::Nbsp);
        qsizetype run = _sinceBreak + (uncounted ? 1 : 0);
        qsizetype longest = run;
        for (const QChar c : text) {
            run = c.isSpace() && c != QChar::Nbsp ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        if (longest >= kLongestWord || std::any_of(text.begin(), text.end(), mayJoinOn))
            return false;
        writePiece(text, false);
        _sinceBreak = int(run);
        _cluster = TextBreaks::OpenCluster{1, 1, 1};
        return true;
    }
    void writePiece(QStringView text, bool breaks = true) {
        const std::vector<TextBreaks::Place> places = breaks ? TextBreaks::placesIn(_context, text, _cluster) : std::vector<TextBreaks::Place>();
        qsizetype from = 0;
        const auto flush = [&](qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                const QChar c = text[i];
                if (c == QLatin1Char('&'))
                    _html += QLatin1String("&amp;");
                else if (c == QLatin1Char('<'))
                    _html += QLatin1String("&lt;");
                else if (c == QLatin1Char('>'))
                    _html += QLatin1String("&gt;");
                else
                    _html += c;
            }
            _cost += (to - from) * textCost();
            _blockText += to - from;
            from = to;
        };
        for (qsizetype i = 0; i < qsizetype(places.size()); ++i) {
            const TextBreaks::Place place = places[size_t(i)];
            if (place == TextBreaks::Place::None)
                continue;
            // A grapheme ends here (the text's last is counted where the next text starts, unless
            // it was counted with its text).
            const QChar before = i > 0 ? text[i - 1] : _context.back();
            if ((i > 0 || !_lastCounted) && (!before.isSpace() || before == QChar::Nbsp))
                ++_sinceBreak;
            const bool opportunity = place == TextBreaks::Place::Line || place == TextBreaks::Place::Sentence;
            const bool split = place == TextBreaks::Place::Cluster || place == TextBreaks::Place::Stack;
            const bool breakHere = opportunity || split ||
                                   _sinceBreak >= (place == TextBreaks::Place::Grapheme ? kLongestWord : kLongestGluedRun);
            if (!breakHere)
                continue;
            flush(i);
            // A paragraph going on in the next block ends a line there, early: at a sentence's
            // end it reads as a line break, inside one as a fault.
            if (over(place == TextBreaks::Place::Sentence ? -kSentenceEarly : 0)) {
                cut();
            } else if (place == TextBreaks::Place::Stack) {
                _html += QStringLiteral("<br/>");
                _cost += kLineCost;
            } else if (!opportunity) {
                _html += QChar(0x200B);
                // The renderer shapes each piece of a split cluster apart, as a run of a format.
                _cost += split ? kInlineCost : 0;
            }
            _sinceBreak = 0;
        }
        flush(text.size());
        _lastCounted = !breaks;
        _context += text.right(16);
        _context = _context.right(16);
    }

    QList<Block> _blocks;
    QString _html; // of the block being written
    QString _leading, _trailing;
    std::vector<Frame> _frames; // open, outermost first
    qsizetype _cost = 0;
    qsizetype _reopened = 0; // of the block's start, the open elements written again
    int _tableDepth = 0;
    int _cuts = 0;              // blocks ended inside the document
    int _holding = 0;           // rows being written that stay whole in their block
    int _inlines = 0;           // inline elements written with their markup in the block
    qsizetype _blockText = 0;   // characters of text written in the block
    bool _afterBlock = true;    // nothing but whole blocks written since the block or element began
    QString _box;               // the box whose blocks are being written
    bool _boxStarts = false;    // in the block being written
    bool _table = false;        // the blocks being written are a table's
    bool _opened = false;       // nothing written yet in the element last opened
    QString _direction;   // of the element being written, from it or one it stands in
    int _pre = 0;         // preformatted elements being written
    QString _context;     // the text before, on the same line
    TextBreaks::OpenCluster _cluster; // the one open at the end of the text before
    int _sinceBreak = 0;  // graphemes since the last break opportunity
    bool _lastCounted = false; // the last grapheme of the text before among them
};

} // namespace

namespace LegalRendering {

QList<Block> blocksOf(const QString &safeHtml) {
    MarkupNode tree = markupTree(safeHtml);
    costOf(tree);
    BlockWriter writer;
    for (const MarkupNode &node : tree.children)
        writer.write(node);
    return writer.finish();
}

} // namespace LegalRendering
