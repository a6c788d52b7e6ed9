#include "legalrendering.h"

#include <QStringList>
#include <vector>

namespace {

// How an open element of the input was written out, so its closing tag matches.
enum class Form { Same, Heading, BarBox, PlainBox, List, Item, Table, Cell, Dropped };

struct Open {
    QString name;
    Form form = Form::Same;
    int number = 0; // items so far, in a numbered list written as a table
    QString tag;    // the opening tag as written out, for a paragraph split in pieces
};

// The renderer lays out a block as one piece, in time that grows faster than its length, and
// a word it cannot break costs it more still: a block's text longer than this is split into
// blocks at white space, and a run without white space this long gets a break opportunity.
constexpr qsizetype kLongestBlock = 4096;
constexpr qsizetype kLongestWord = 64;

bool isInline(const QString &name) {
    static const QStringList names = {"strong", "b", "em", "i", "u", "a", "span"};
    return names.contains(name);
}

// Text with a zero-width space in every run of kLongestWord characters without white space.
void appendBreakable(QString &out, QStringView text) {
    qsizetype word = 0;
    for (const QChar c : text) {
        word = c.isSpace() ? 0 : word + 1;
        if (word > kLongestWord) {
            out += QChar(0x200B);
            word = 1;
        }
        out += c;
    }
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

// Where the text at the top of open stands: the block to split it in (closing and reopening
// the inline elements inside it), or none when it cannot be split there.
struct Splitter {
    QString close;
    QString reopen;
    bool possible = false;
};

Splitter splitterFor(const std::vector<Open> &open) {
    Splitter splitter;
    qsizetype i = qsizetype(open.size()) - 1;
    while (i >= 0 && isInline(open[i].name) && open[i].form == Form::Same)
        --i;
    // At top level only bare text is split: each piece becomes a paragraph.
    const bool block = (i < 0 && open.empty()) || (i >= 0 && open[i].form == Form::Heading) ||
                       (i >= 0 && open[i].form == Form::Same && isBlock(open[i].name));
    if (!block)
        return splitter;
    splitter.possible = true;
    for (qsizetype j = qsizetype(open.size()) - 1; j > i; --j)
        splitter.close += QStringLiteral("</%1>").arg(open[j].name);
    if (i >= 0) {
        splitter.close += QStringLiteral("</%1>").arg(open[i].form == Form::Heading ? QStringLiteral("p") : open[i].name);
        splitter.reopen = open[i].tag;
    }
    for (qsizetype j = i + 1; j < qsizetype(open.size()); ++j)
        splitter.reopen += open[j].tag;
    return splitter;
}

// A text run, split into blocks where it is long (at top level, each piece a paragraph).
void appendText(QString &out, QStringView text, const std::vector<Open> &open) {
    const Splitter splitter = text.size() > kLongestBlock ? splitterFor(open) : Splitter();
    const bool topLevel = open.empty();
    while (splitter.possible && text.size() > kLongestBlock) {
        qsizetype cut = kLongestBlock;
        while (cut < text.size() && cut < 2 * kLongestBlock && !text[cut].isSpace())
            ++cut;
        if (topLevel)
            out += QStringLiteral("<p>");
        appendBreakable(out, text.left(cut));
        out += topLevel ? QStringLiteral("</p>") : splitter.close + splitter.reopen;
        text = text.mid(cut);
    }
    if (topLevel && splitter.possible && !text.isEmpty()) {
        out += QStringLiteral("<p>");
        appendBreakable(out, text);
        out += QStringLiteral("</p>");
        return;
    }
    appendBreakable(out, text);
}

} // namespace

namespace LegalRendering {

QString rendererForm(const QString &safeHtml) {
    QString out;
    out.reserve(safeHtml.size() + safeHtml.size() / 4);
    std::vector<Open> open;
    int tableDepth = 0;
    int tables = 0; // tables written so far
    int droppedTables = 0; // tables beyond the depth limit still open
    qsizetype i = 0;
    while (i < safeHtml.size()) {
        const qsizetype lt = safeHtml.indexOf(QLatin1Char('<'), i);
        appendText(out, QStringView(safeHtml).mid(i, (lt < 0 ? safeHtml.size() : lt) - i), open);
        if (lt < 0)
            break;
        const qsizetype gt = safeHtml.indexOf(QLatin1Char('>'), lt);
        if (gt < 0) { // not the sanitiser's output: keep it as text
            out += QStringView(safeHtml).mid(lt).toString().toHtmlEscaped();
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
            continue;
        }
        if (closing) {
            if (name == QLatin1String("table") && droppedTables > 0) {
                --droppedTables;
                out += QStringLiteral("<br/>");
                continue;
            }
            if (droppedTables > 0 && isTablePart(name)) {
                out += name == QLatin1String("tr") ? QStringLiteral("<br/>") : QStringLiteral(" ");
                continue;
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
            case Form::Item: out += QStringLiteral("</td></tr>"); break;
            case Form::Table: out += QStringLiteral("</table>"); --tableDepth; break;
            case Form::Cell: out += QStringLiteral("</%1>").arg(name); break;
            case Form::Dropped: break;
            case Form::Same: out += QStringLiteral("</%1>").arg(name); break;
            }
            continue;
        }

        const bool tableAllowed = tableDepth < kMaxTableDepth && tables < kMaxTables;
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
            out += QStringLiteral("<table class=\"list\" cellspacing=\"0\" cellpadding=\"0\">");
        } else if (name == QLatin1String("li") && !open.empty() && open.back().form == Form::List) {
            entry.form = Form::Item;
            Open &list = open.back();
            const QString marker = list.name == QLatin1String("ol") ? QStringLiteral("%1.").arg(++list.number)
                                                                    : QStringLiteral("\u2022");
            out += QStringLiteral("<tr><td class=\"bullet\" width=\"16\">%1</td><td class=\"li\">").arg(marker);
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
            out += QStringLiteral("<%1 class=\"%2\">").arg(name, classText.isEmpty() ? QStringLiteral("cell") : QStringLiteral("cell ") + classText);
        } else if ((name == QLatin1String("thead") || name == QLatin1String("tbody"))) {
            entry.form = Form::Dropped; // the renderer needs neither to draw the rows
        } else {
            entry.tag = QStringView(safeHtml).mid(lt, gt - lt + 1).toString();
            out += entry.tag;
        }
        open.push_back(entry);
    }
    return out;
}

} // namespace LegalRendering
