#include "legalrendering.h"

#include "htmlsanitizer.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// How an open element of the input was written out, so its closing tag matches.
enum class Form { Same, Heading, BarBox, PlainBox, List, Item, Table, Cell, Dropped, Wrapper };

struct Open {
    QString name;
    Form form = Form::Same;
    int number = 0; // items so far, in a numbered list written as a table
    QString tag;    // the opening tag as written out, for a block split in pieces
    QString row;    // of an item or a cell: what ends it and starts the row that continues it
};

// The renderer lays out a block as one piece, in time that grows faster than its length, and
// a word it cannot break costs it more still: a block's text longer than this is split into
// blocks at a break opportunity, and a run without white space this long gets one. Both are
// counted in characters of the text (a character reference is one) across inline elements,
// since the renderer breaks neither a word nor a block at them.
constexpr qsizetype kLongestBlock = 4096;
constexpr qsizetype kLongestWord = 64;
// The renderer lays out a table cell more than once, so a cell's text costs it more than a
// paragraph's: an item's or a cell's text longer than this goes on in a row of its own below
// (an item's without a bullet), counted from the start of the cell or of a cell nested in it.
constexpr qsizetype kLongestCell = LegalRendering::kLongestCellText;

bool isInline(const QString &name) {
    static const QStringList names = {"strong", "b", "em", "i", "u", "a", "span"};
    return names.contains(name);
}

bool isBlock(const QString &name) {
    return name == QLatin1String("div") || name == QLatin1String("p") || name == QLatin1String("blockquote");
}

// The first of names in a class list, or "".
QString firstClass(const QStringList &classes, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (classes.contains(QLatin1String(name)))
            return QLatin1String(name);
    return QString();
}

bool isTablePart(const QString &name) {
    return name == QLatin1String("tr") || name == QLatin1String("td") || name == QLatin1String("th") ||
           name == QLatin1String("thead") || name == QLatin1String("tbody");
}

// The text of the document, written out with its break opportunities and block splits; counts
// carry over inline elements and start again at every other element.
class TextWriter {
public:
    TextWriter(QString &out, std::vector<Open> &open) : _out(out), _open(open) {}

    void append(QStringView text) {
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text[i];
            const qsizetype length = c == QLatin1Char('&') ? std::max<qsizetype>(1, HtmlSanitizer::referenceLength(text.mid(i))) : 1;
            if (c.isSpace()) {
                if (tooLong())
                    split();
                _word = 0;
                if (!_blank) {
                    ++_block;
                    ++_cell;
                }
                _blank = true;
            } else {
                if (_word >= kLongestWord) {
                    if (tooLong())
                        split();
                    else
                        _out += QChar(0x200B);
                    _word = 0;
                }
                ++_word;
                ++_block;
                ++_cell;
                _blank = false;
            }
            _out += text.mid(i, length);
            i += length;
        }
    }
    // Whether an inline element may still be written (counting it), else it loses its markup.
    bool takeInline() {
        if (_inlineElements >= LegalRendering::kMaxInlineElements)
            return false;
        ++_inlineElements;
        return true;
    }
    // A line break: a break opportunity, in the same block.
    void lineBreak() {
        _word = 0;
        _blank = true;
    }
    // Any other element: a new block.
    void blockBoundary() { _word = _block = 0; }
    // The start or end of an item or a cell.
    void cellStart() {
        ++_cells;
        _cell = 0;
    }
    void cellEnd() {
        --_cells;
        _cell = 0;
    }

private:
    bool cellTooLong() const { return _cells > 0 && _cell >= kLongestCell; }
    bool tooLong() const { return _block >= kLongestBlock || cellTooLong(); }

    // Ends the item or cell the text stands in at the top of open, its blocks and inline
    // elements inside closed, and continues it in a new row, those reopened.
    void continueCell(qsizetype cell) {
        for (qsizetype j = qsizetype(_open.size()) - 1; j > cell; --j)
            _out += closingTag(_open[j]);
        _out += _open[cell].row;
        reopen(cell);
        _block = _cell = 0;
    }
    static QString closingTag(const Open &open) {
        switch (open.form) {
        case Form::Same: return QStringLiteral("</%1>").arg(open.name);
        case Form::Heading: return QStringLiteral("</p>");
        case Form::Wrapper: return QStringLiteral("</div>");
        default: return QString();
        }
    }
    // Writes the opening tags of the elements above index from again.
    void reopen(qsizetype from) {
        for (qsizetype j = from + 1; j < qsizetype(_open.size()); ++j) {
            if (_open[j].form == Form::Heading || _open[j].form == Form::Wrapper || (_open[j].form == Form::Same && !isInline(_open[j].name)))
                _out += _open[j].tag;
            else if (_open[j].form == Form::Same && takeInline())
                _out += _open[j].tag;
            else if (_open[j].form == Form::Same)
                _open[j].form = Form::Dropped;
        }
    }

    // Ends the block the text stands in and starts another like it, the inline elements inside
    // closed and reopened. Text in no block of its own (at top level, in a cell or an item) goes
    // on in a block of the rewrite's, which the next element other than an inline one ends.
    void split() {
        if (cellTooLong()) {
            qsizetype cell = qsizetype(_open.size()) - 1;
            while (cell >= 0 && (_open[cell].form == Form::Same || _open[cell].form == Form::Dropped ||
                                 _open[cell].form == Form::Heading || _open[cell].form == Form::Wrapper))
                --cell;
            if (cell >= 0 && (_open[cell].form == Form::Item || _open[cell].form == Form::Cell)) {
                continueCell(cell);
                return;
            }
        }
        qsizetype i = qsizetype(_open.size()) - 1;
        while (i >= 0 && isInline(_open[i].name) && (_open[i].form == Form::Same || _open[i].form == Form::Dropped))
            --i;
        const bool block = i >= 0 && (_open[i].form == Form::Heading || _open[i].form == Form::Wrapper ||
                                      (_open[i].form == Form::Same && isBlock(_open[i].name)));
        for (qsizetype j = qsizetype(_open.size()) - 1; j > i; --j)
            if (_open[j].form == Form::Same)
                _out += QStringLiteral("</%1>").arg(_open[j].name);
        if (block) {
            _out += QStringLiteral("</%1>").arg(_open[i].form == Form::Heading ? QStringLiteral("p") : _open[i].name);
            _out += _open[i].tag;
        } else {
            Open wrapper;
            wrapper.name = QStringLiteral("div");
            wrapper.form = Form::Wrapper;
            wrapper.tag = QStringLiteral("<div>");
            _out += wrapper.tag;
            _open.insert(_open.begin() + (i + 1), wrapper);
            ++i;
        }
        reopen(i);
        _block = 0;
    }

    QString &_out;
    std::vector<Open> &_open;
    qsizetype _word = 0;  // characters since the last break opportunity
    qsizetype _block = 0; // characters of the block so far, a run of white space as one
    qsizetype _cell = 0;  // characters of the item or cell so far, counted alike
    int _cells = 0;       // items and cells open
    bool _blank = false;
    int _inlineElements = 0; // written so far, reopened ones too
};

} // namespace

namespace LegalRendering {

QString rendererForm(const QString &safeHtml) {
    QString out;
    out.reserve(safeHtml.size() + safeHtml.size() / 4);
    std::vector<Open> open;
    int tableDepth = 0;
    int tables = 0; // tables written so far
    int droppedTables = 0; // tables beyond the depth limit still open
    TextWriter text(out, open);
    // Ends the blocks the rewrite opened for text at the top of open.
    const auto closeWrappers = [&] {
        while (!open.empty() && open.back().form == Form::Wrapper) {
            out += QStringLiteral("</div>");
            open.pop_back();
        }
    };
    qsizetype i = 0;
    while (i < safeHtml.size()) {
        const qsizetype lt = safeHtml.indexOf(QLatin1Char('<'), i);
        text.append(QStringView(safeHtml).mid(i, (lt < 0 ? safeHtml.size() : lt) - i));
        if (lt < 0)
            break;
        const qsizetype gt = safeHtml.indexOf(QLatin1Char('>'), lt);
        if (gt < 0) { // not the sanitiser's output: keep it as text
            text.append(QStringView(safeHtml).mid(lt).toString().toHtmlEscaped());
            break;
        }
        i = gt + 1;
        const QStringView tag = QStringView(safeHtml).mid(lt + 1, gt - lt - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const bool selfClosing = tag.endsWith(QLatin1Char('/'));
        QStringView body = tag.mid(closing ? 1 : 0, tag.size() - (closing ? 1 : 0) - (selfClosing ? 1 : 0));
        const qsizetype space = body.indexOf(QLatin1Char(' '));
        const QString name = body.left(space < 0 ? body.size() : space).toString();
        QStringList classes;
        if (const qsizetype quote = body.indexOf(QLatin1Char('"')); quote >= 0)
            classes = body.mid(quote + 1).chopped(1).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);

        if (selfClosing) {
            out += QStringView(safeHtml).mid(lt, gt - lt + 1);
            if (name == QLatin1String("br"))
                text.lineBreak();
            else
                text.blockBoundary();
            continue;
        }
        const auto lineBreak = [&] {
            out += QStringLiteral("<br/>");
            text.lineBreak();
        };
        if (closing) {
            if (name == QLatin1String("table") && droppedTables > 0) {
                --droppedTables;
                lineBreak();
                continue;
            }
            if (droppedTables > 0 && isTablePart(name)) {
                if (name == QLatin1String("tr"))
                    lineBreak();
                else
                    text.append(u" ");
                continue;
            }
            if (!isInline(name)) {
                closeWrappers();
                text.blockBoundary();
            }
            if (open.empty() || open.back().name != name) { // not the sanitiser's output: as it came
                out += QStringView(safeHtml).mid(lt, gt - lt + 1);
                continue;
            }
            const Form form = open.back().form;
            open.pop_back();
            switch (form) {
            case Form::Heading: out += QStringLiteral("</p>"); break;
            case Form::BarBox: out += QStringLiteral("</td></tr></table></td></tr></table>"); tableDepth -= 2; break;
            case Form::PlainBox: out += QStringLiteral("</td></tr></table>"); --tableDepth; break;
            case Form::List: out += QStringLiteral("</table>"); --tableDepth; break;
            case Form::Item: out += QStringLiteral("</td></tr>"); text.cellEnd(); break;
            case Form::Table: out += QStringLiteral("</table>"); --tableDepth; break;
            case Form::Cell: out += QStringLiteral("</%1>").arg(name); text.cellEnd(); break;
            case Form::Dropped:
            case Form::Wrapper: break;
            case Form::Same: out += QStringLiteral("</%1>").arg(name); break;
            }
            continue;
        }

        const bool tableAllowed = tableDepth < kMaxTableDepth && tables < kMaxTables;
        // The parts of a table that loses its markup leave their text where it stands.
        const bool droppedHere = droppedTables > 0 ? isTablePart(name) || name == QLatin1String("table")
                                                   : name == QLatin1String("table") && !tableAllowed;
        if (!isInline(name) && !droppedHere) {
            closeWrappers();
            text.blockBoundary();
        }
        const QString classText = classes.join(QLatin1Char(' '));
        Open entry;
        entry.name = name;
        if (name.size() == 2 && name.startsWith(QLatin1Char('h')) && name[1].isDigit()) {
            entry.form = Form::Heading;
            entry.tag = QStringLiteral("<p class=\"%1\">").arg(classText.isEmpty() ? name : name + QLatin1Char(' ') + classText);
            out += entry.tag;
        } else if (const QString bar = firstClass(classes, {"highlight", "important"});
                   isBlock(name) && !bar.isEmpty() && tableDepth + 2 <= kMaxTableDepth && tables + 2 <= kMaxTables) {
            // Qt Quick fills a cell only behind its lines, a table wholly: the bar is the outer
            // table's fill showing in its cell's left padding, around a table of the box's fill.
            entry.form = Form::BarBox;
            tableDepth += 2;
            tables += 2;
            out += QStringLiteral("<table class=\"box %1-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                                  "<td class=\"%1-bar\"><table class=\"%1-fill\" width=\"100%\" cellspacing=\"0\" "
                                  "cellpadding=\"0\"><tr><td class=\"%1\">")
                       .arg(bar);
        } else if (const QString box = firstClass(classes, {"privacy-commitment", "contact-info", "rights-box"});
                   isBlock(name) && !box.isEmpty() && tableAllowed) {
            entry.form = Form::PlainBox;
            ++tableDepth;
            ++tables;
            out += QStringLiteral("<table class=\"box %1-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                                  "<td class=\"%1\">")
                       .arg(box);
        } else if ((name == QLatin1String("ul") || name == QLatin1String("ol")) && tableAllowed) {
            entry.form = Form::List;
            ++tableDepth;
            ++tables;
            out += QStringLiteral("<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
        } else if (name == QLatin1String("li") && !open.empty() && open.back().form == Form::List) {
            entry.form = Form::Item;
            Open &list = open.back();
            const QString marker = list.name == QLatin1String("ol") ? QStringLiteral("%1.").arg(++list.number)
                                                                    : QStringLiteral("\u2022");
            const QString item = QStringLiteral("<td class=\"li\">");
            out += QStringLiteral("<tr><td class=\"bullet\" width=\"16\">%1</td>").arg(marker) + item;
            entry.row = QStringLiteral("</td></tr><tr><td class=\"bullet\" width=\"16\"></td>") + item;
            text.cellStart();
        } else if (name == QLatin1String("table") && (droppedTables > 0 || !tableAllowed)) {
            ++droppedTables;
            continue;
        } else if (droppedTables > 0 && isTablePart(name)) {
            continue;
        } else if (name == QLatin1String("table")) {
            entry.form = Form::Table;
            ++tableDepth;
            ++tables;
            out += QStringLiteral("<table class=\"%1\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\">")
                       .arg(classText.isEmpty() ? QStringLiteral("doc-table") : QStringLiteral("doc-table ") + classText);
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            entry.form = Form::Cell;
            const QString cell = QStringLiteral("<%1 class=\"%2\">").arg(name, classText.isEmpty() ? QStringLiteral("cell") : QStringLiteral("cell ") + classText);
            out += cell;
            entry.row = QStringLiteral("</%1></tr><tr>").arg(name) + cell;
            text.cellStart();
        } else if ((name == QLatin1String("thead") || name == QLatin1String("tbody"))) {
            entry.form = Form::Dropped; // the renderer needs neither to draw the rows
        } else if (isInline(name) && !text.takeInline()) {
            entry.form = Form::Dropped;
        } else {
            entry.tag = QStringView(safeHtml).mid(lt, gt - lt + 1).toString();
            out += entry.tag;
        }
        open.push_back(entry);
    }
    closeWrappers();
    return out;
}

} // namespace LegalRendering
