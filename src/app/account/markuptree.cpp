/*
 * Turns text in the sanitiser's subset into a MarkupNode tree in one left-to-right scan: text
 * between tags goes to the innermost open element with its character references decoded, an
 * opening tag adds an element and, unless it ends in "/", opens it, and a closing tag pops back to
 * the nearest open element of its name.
 */
#include "markuptree.h"

#include "characterreferences.h"
#include "htmlsanitizer.h"

#include <QStringList>

namespace {

// Appends text to the node, its references decoded, joining a text node just before.
void appendText(MarkupNode &parent, QStringView text) {
    if (text.isEmpty())
        return;
    // Text following text, as around a dropped closing tag or a "<" kept as text, joins the same
    // node.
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
        // An "&" that starts no reference is kept literally and the scan goes on just after it.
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
    static const QStringList names = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "hr", "ul", "ol", "li", "strong", "b", "em",
                                      "i", "u", "a", "div", "span", "table", "thead", "tbody", "tr", "th", "td", "blockquote", "pre"};
    // Compared case-sensitively: a listed name returns the shared string, anything else,
    // upper-case forms of listed names included, a lower-case copy.
    for (const QString &name : names)
        if (written == name)
            return name;
    return written.toString().toLower();
}

// The attributes of a tag of the subset, each name="value".
void readAttributes(MarkupNode &element, QStringView attributes) {
    qsizetype i = 0;
    while (true) {
        // Each name is the text since the last closing quote up to "=\"", trimmed, and its value
        // runs to the next quote, undecoded; scanning stops at the first incomplete pair. A
        // repeated class or dir keeps the last.
        const qsizetype equals = attributes.indexOf(QLatin1String("=\""), i);
        if (equals < 0)
            return;
        const qsizetype close = attributes.indexOf(QLatin1Char('"'), equals + 2);
        if (close < 0)
            return;
        const QString name = attributes.mid(i, equals - i).trimmed().toString();
        const QString value = attributes.mid(equals + 2, close - equals - 2).toString();
        if (name == QLatin1String("class"))
            element.classes = value;
        else if (name == QLatin1String("dir"))
            element.dir = value;
        else
            element.attributes.emplace_back(name, value);
        i = close + 1;
    }
}

} // namespace

QString MarkupNode::attribute(QLatin1StringView key) const {
    for (const auto &[name, value] : attributes)
        if (name == key)
            return value;
    return QString();
}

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
        // Without a later "<" followed by ">" the rest is plain text.
        if (gt < 0) {
            appendText(*open.back(), QStringView(safeHtml).mid(i));
            break;
        }
        appendText(*open.back(), QStringView(safeHtml).mid(i, lt - i));
        i = gt + 1;
        QStringView tag = QStringView(safeHtml).mid(lt + 1, gt - lt - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const bool empty = tag.endsWith(QLatin1Char('/'));
        // E.g. "</p>" gives "p" and closing, "<br/>" gives "br" and empty.
        tag = tag.mid(closing ? 1 : 0, tag.size() - (closing ? 1 : 0) - (empty ? 1 : 0));
        const qsizetype space = tag.indexOf(QLatin1Char(' '));
        const QString name = elementName(tag.left(space < 0 ? tag.size() : space));
        // A tag whose name is empty or starts with no letter, such as "<>" or "<1>", stays text,
        // brackets included.
        if (name.isEmpty() || !name[0].isLetter()) {
            appendText(*open.back(), QStringView(safeHtml).mid(lt, gt + 1 - lt));
            continue;
        }
        if (closing) {
            // Searches outward from the innermost element, never taking the root: with root, div,
            // p and strong open, "</div>" resizes to one entry and closes all three.
            qsizetype at = qsizetype(open.size()) - 1;
            while (at > 0 && open[size_t(at)]->name != name)
                --at;
            if (at > 0)
                open.resize(size_t(at));
            continue;
        }
        MarkupNode element;
        element.name = name;
        readAttributes(element, tag.mid(space < 0 ? tag.size() : space));
        open.back()->children.push_back(std::move(element));
        // A self-closing element takes no children, so what follows goes to its parent. Elements
        // still open at the end simply stay in the tree.
        if (!empty)
            open.push_back(&open.back()->children.back());
    }
    return root;
}
