#include "htmlsanitizer.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

const QSet<QString> &keptElements() {
    static const QSet<QString> names = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "ul", "ol", "li",
                                        "strong", "b", "em", "i", "u", "a", "div", "span", "table", "thead",
                                        "tbody", "tr", "th", "td", "blockquote"};
    return names;
}

// Elements whose whole content goes with them.
const QSet<QString> &droppedWithContent() {
    static const QSet<QString> names = {"script", "style", "head", "title", "iframe", "frame", "frameset",
                                        "object", "embed", "applet", "svg", "math", "form", "select",
                                        "textarea", "button", "template", "noscript", "video", "audio",
                                        "canvas", "map", "picture", "xml"};
    return names;
}

// Elements that never have content: no closing tag is awaited.
const QSet<QString> &voidElements() {
    static const QSet<QString> names = {"br", "img", "link", "meta", "base", "input", "source", "track",
                                        "area", "col", "embed", "hr", "param", "wbr", "image"};
    return names;
}

const QSet<QString> &styledClasses() {
    static const QSet<QString> names = {"highlight", "important", "privacy-commitment", "contact-info",
                                        "rights-box", "data-table"};
    return names;
}

struct Tag {
    QString name;
    bool closing = false;
    bool selfClosing = false;
    QString classes; // the styled classes it names, space-separated
};

// What reading at a '<' found.
enum class Found { Tag, NotATag, Unclosed };

// The styled classes of a class attribute value, in their order.
QString styledClassesOf(QStringView value) {
    QStringList kept;
    qsizetype i = 0;
    while (i < value.size()) {
        while (i < value.size() && value[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < value.size() && !value[i].isSpace())
            ++i;
        const QString name = value.mid(start, i - start).toString().toLower();
        if (styledClasses().contains(name) && !kept.contains(name))
            kept.append(name);
    }
    return kept.join(QLatin1Char(' '));
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':'); }

// Reads the tag starting at html[at] == '<' and sets end past its '>'. Never looks back and
// never reads past the tag: a tag that reaches the end of the text is Unclosed.
Found readTag(const QString &html, qsizetype at, qsizetype &end, Tag &tag) {
    const qsizetype size = html.size();
    qsizetype i = at + 1;
    tag = Tag();
    if (i < size && html[i] == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < size && isNameChar(html[i]))
        ++i;
    if (i == nameStart || !html[nameStart].isLetter())
        return Found::NotATag;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    // Attributes up to the closing '>', quotes respected.
    while (i < size && html[i] != QLatin1Char('>')) {
        const QChar c = html[i];
        if (c.isSpace() || c == QLatin1Char('/')) {
            tag.selfClosing = c == QLatin1Char('/');
            ++i;
            continue;
        }
        const qsizetype attrStart = i;
        while (i < size && !html[i].isSpace() && html[i] != QLatin1Char('=') && html[i] != QLatin1Char('>') &&
               html[i] != QLatin1Char('/'))
            ++i;
        const bool isClass = QStringView(html).mid(attrStart, i - attrStart).compare(QLatin1String("class"), Qt::CaseInsensitive) == 0;
        while (i < size && html[i].isSpace())
            ++i;
        if (i < size && html[i] == QLatin1Char('=')) {
            ++i;
            while (i < size && html[i].isSpace())
                ++i;
            qsizetype valueStart = i;
            qsizetype valueEnd = i;
            if (i < size && (html[i] == QLatin1Char('"') || html[i] == QLatin1Char('\''))) {
                const qsizetype close = html.indexOf(html[i], i + 1);
                if (close < 0)
                    return Found::Unclosed;
                valueStart = i + 1;
                valueEnd = close;
                i = close + 1;
            } else {
                while (i < size && !html[i].isSpace() && html[i] != QLatin1Char('>'))
                    ++i;
                valueEnd = i;
            }
            if (isClass)
                tag.classes = styledClassesOf(QStringView(html).mid(valueStart, valueEnd - valueStart));
        }
        if (attrStart == i)
            ++i;
    }
    if (i >= size)
        return Found::Unclosed;
    end = i + 1;
    return Found::Tag;
}

// Text with character references kept and every markup character escaped.
void appendText(QString &out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            const qsizetype length = HtmlSanitizer::referenceLength(text.mid(i));
            if (length > 0) {
                out += text.mid(i, length);
                i += length - 1;
            } else {
                out += QStringLiteral("&amp;");
            }
        } else if (c == QLatin1Char('<')) {
            out += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QStringLiteral("&gt;");
        } else {
            out += c;
        }
    }
}

// Skips past "<!-- ... -->", "<!...>" or "<?...>" at html[at]; the end of the text when unclosed.
qsizetype skipDeclaration(const QString &html, qsizetype at) {
    if (QStringView(html).mid(at, 4) == QLatin1String("<!--")) {
        const qsizetype close = html.indexOf(QLatin1String("-->"), at + 4);
        return close < 0 ? html.size() : close + 3;
    }
    const qsizetype close = html.indexOf(QLatin1Char('>'), at);
    return close < 0 ? html.size() : close + 1;
}

// Skips the content of a dropped element up to and past its closing tag. A tag inside it that
// never closes stops the skip there: from it on, the rest of the document is text.
qsizetype skipElement(const QString &html, qsizetype from, const QString &name) {
    int depth = 1;
    qsizetype i = from;
    Tag tag;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            return html.size();
        qsizetype end = lt + 1;
        const Found found = readTag(html, lt, end, tag);
        if (found == Found::Unclosed)
            return lt;
        i = end;
        if (found == Found::NotATag || tag.name != name)
            continue;
        if (tag.closing && --depth == 0)
            return end;
        if (!tag.closing && !tag.selfClosing)
            ++depth;
    }
    return html.size();
}

} // namespace

namespace HtmlSanitizer {

qsizetype referenceLength(QStringView text) {
    qsizetype i = 1;
    const auto run = [&](auto accept, qsizetype longest) {
        const qsizetype start = i;
        while (i < text.size() && i - start < longest && accept(text[i]))
            ++i;
        return i - start;
    };
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto hex = [digit](QChar c) {
        return digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    const auto alnum = [digit](QChar c) {
        return digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    qsizetype length = 0;
    if (i < text.size() && text[i] == QLatin1Char('#')) {
        ++i;
        if (i < text.size() && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
            ++i;
            length = run(hex, 6);
        } else {
            length = run(digit, 7);
        }
    } else if (i < text.size() && text[i].isLetter() && text[i].unicode() < 128) {
        length = run(alnum, 32);
    }
    if (length == 0 || i >= text.size() || text[i] != QLatin1Char(';'))
        return 0;
    return i + 1;
}

QString sanitize(const QString &html) {
    QString out;
    out.reserve(html.size());
    QStringList open;                // kept elements still open, innermost last; at most kMaxDepth
    QHash<QString, int> flattened;   // elements opened beyond kMaxDepth, by name, not yet closed
    qsizetype i = 0;
    Tag tag;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        appendText(out, QStringView(html).mid(i, (lt < 0 ? html.size() : lt) - i));
        if (lt < 0)
            break;
        const QChar next = lt + 1 < html.size() ? html[lt + 1] : QChar();
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            i = skipDeclaration(html, lt);
            continue;
        }
        qsizetype end = lt + 1;
        const Found found = readTag(html, lt, end, tag);
        if (found == Found::Unclosed) {
            appendText(out, QStringView(html).mid(lt));
            break;
        }
        if (found == Found::NotATag) {
            out += QStringLiteral("&lt;");
            i = lt + 1;
            continue;
        }
        i = end;
        if (!tag.closing && droppedWithContent().contains(tag.name)) {
            if (!tag.selfClosing && !voidElements().contains(tag.name))
                i = skipElement(html, end, tag.name);
            continue;
        }
        if (!keptElements().contains(tag.name))
            continue;
        if (tag.closing) {
            if (int &deeper = flattened[tag.name]; deeper > 0) {
                --deeper;
                continue;
            }
            const qsizetype at = open.lastIndexOf(tag.name);
            if (at < 0)
                continue;
            // Closes what was left open inside it too, so the output stays well nested.
            while (open.size() > at)
                out += QStringLiteral("</%1>").arg(open.takeLast());
            continue;
        }
        if (voidElements().contains(tag.name)) {
            out += QStringLiteral("<%1/>").arg(tag.name);
            continue;
        }
        if (open.size() >= kMaxDepth) {
            if (!tag.selfClosing)
                ++flattened[tag.name];
            continue;
        }
        if (tag.selfClosing) {
            out += tag.classes.isEmpty() ? QStringLiteral("<%1></%1>").arg(tag.name)
                                         : QStringLiteral("<%1 class=\"%2\"></%1>").arg(tag.name, tag.classes);
            continue;
        }
        out += tag.classes.isEmpty() ? QStringLiteral("<%1>").arg(tag.name)
                                     : QStringLiteral("<%1 class=\"%2\">").arg(tag.name, tag.classes);
        open.append(tag.name);
    }
    while (!open.isEmpty())
        out += QStringLiteral("</%1>").arg(open.takeLast());
    return out;
}

QString plainTextAsHtml(const QString &text) {
    static const QRegularExpression blankLine(QStringLiteral("\n[ \t]*\n"));
    static const QRegularExpression bullet(QStringLiteral("^\\s*[-*\u2022]\\s+"));
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    for (const QString &block : normalised.split(blankLine, Qt::SkipEmptyParts)) {
        const QStringList lines = block.trimmed().split(QLatin1Char('\n'));
        const QString first = lines.first().trimmed();
        if (lines.size() == 1 && !first.isEmpty() && first.size() <= 80 && !bullet.match(first).hasMatch() &&
            !QStringLiteral(".!?:;,").contains(first.back())) {
            out += QStringLiteral("<h2>") + first.toHtmlEscaped() + QStringLiteral("</h2>");
            continue;
        }
        // Runs of list items and runs of other lines, in their order.
        QStringList paragraph;
        bool inList = false;
        const auto endParagraph = [&] {
            if (!paragraph.isEmpty())
                out += QStringLiteral("<p>") + paragraph.join(QStringLiteral("<br/>")) + QStringLiteral("</p>");
            paragraph.clear();
        };
        for (const QString &line : lines) {
            const auto item = bullet.match(line);
            if (item.hasMatch()) {
                endParagraph();
                if (!inList)
                    out += QStringLiteral("<ul>");
                inList = true;
                out += QStringLiteral("<li>") + line.mid(item.capturedLength()).trimmed().toHtmlEscaped() + QStringLiteral("</li>");
                continue;
            }
            if (inList)
                out += QStringLiteral("</ul>");
            inList = false;
            paragraph.append(line.trimmed().toHtmlEscaped());
        }
        if (inList)
            out += QStringLiteral("</ul>");
        endParagraph();
    }
    return out;
}

} // namespace HtmlSanitizer
