#include "markuptree.h"

#include "characterreferences.h"
#include "htmlsanitizer.h"

#include <QStringList>

namespace {

// Appends text to the node, its references decoded, joining a text node just before.
void appendText(MarkupNode &parent, QStringView text) {
    if (text.isEmpty())
        return;
    if (parent.children.empty() || !parent.children.back().isText())
        parent.children.emplace_back();
    QString &out = parent.children.back().text;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype from = i;
        i = text.indexOf(QLatin1Char('&'), i);
        if (i < 0)
            i = text.size();
        out += text.mid(from, i - from);
        if (i == text.size())
            break;
        const qsizetype length = HtmlSanitizer::referenceLength(text.mid(i));
        if (length == 0) {
            out += QLatin1Char('&');
            ++i;
            continue;
        }
        out += CharacterReferences::decoded(text.mid(i, length));
        i += length;
    }
}

// The name of an element, shared with every other of its name when the subset has it.
QString elementName(QStringView written) {
    static const QStringList names = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "ul", "ol", "li", "strong", "b", "em",
                                      "i", "u", "a", "div", "span", "table", "thead", "tbody", "tr", "th", "td", "blockquote"};
    for (const QString &name : names)
        if (written == name)
            return name;
    return written.toString().toLower();
}

} // namespace

bool MarkupNode::isBlank() const { return isText() && text.trimmed().isEmpty(); }

MarkupNode markupTree(const QString &safeHtml) {
    MarkupNode root;
    // The open elements, innermost last; each the last child of the one before it, so adding
    // children to the innermost moves none of them.
    std::vector<MarkupNode *> open{&root};
    qsizetype i = 0;
    while (i < safeHtml.size()) {
        const qsizetype lt = safeHtml.indexOf(QLatin1Char('<'), i);
        const qsizetype gt = lt < 0 ? -1 : safeHtml.indexOf(QLatin1Char('>'), lt);
        if (gt < 0) {
            appendText(*open.back(), QStringView(safeHtml).mid(i));
            break;
        }
        appendText(*open.back(), QStringView(safeHtml).mid(i, lt - i));
        i = gt + 1;
        QStringView tag = QStringView(safeHtml).mid(lt + 1, gt - lt - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const bool empty = tag.endsWith(QLatin1Char('/'));
        tag = tag.mid(closing ? 1 : 0, tag.size() - (closing ? 1 : 0) - (empty ? 1 : 0));
        const qsizetype space = tag.indexOf(QLatin1Char(' '));
        const QString name = elementName(tag.left(space < 0 ? tag.size() : space));
        if (name.isEmpty() || !name[0].isLetter()) {
            appendText(*open.back(), QStringView(safeHtml).mid(lt, gt + 1 - lt));
            continue;
        }
        if (closing) {
            qsizetype at = qsizetype(open.size()) - 1;
            while (at > 0 && open[size_t(at)]->name != name)
                --at;
            if (at > 0)
                open.resize(size_t(at));
            continue;
        }
        MarkupNode element;
        element.name = name;
        if (const qsizetype quote = tag.indexOf(QLatin1Char('"')); quote >= 0)
            element.classes = tag.mid(quote + 1).chopped(tag.endsWith(QLatin1Char('"')) ? 1 : 0).toString();
        open.back()->children.push_back(std::move(element));
        if (!empty)
            open.push_back(&open.back()->children.back());
    }
    return root;
}
