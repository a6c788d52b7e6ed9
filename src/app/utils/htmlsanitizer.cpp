/*
 * Reduces arbitrary HTML to a small fixed subset for display in one left-to-right scan. Text is
 * copied with markup characters escaped, and kept elements are written without attributes except
 * chosen class names. Comments and declarations are skipped, and some elements are dropped
 * together with all their content. A stack of open kept elements keeps the output well nested and
 * closes whatever is left open at the end. plainTextAsHtml builds the same kind of markup from
 * plain text.
 */
#include "htmlsanitizer.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <optional>

namespace {

// Only these names are written out; any other tag is dropped while its text content stays.
const QSet<QString> &keptElements() {
    static const QSet<QString> names = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "ul", "ol", "li",
                                        "strong", "b", "em", "i", "u", "a", "div", "span", "table", "thead",
                                        "tbody", "tr", "th", "td", "blockquote"};
    return names;
}

// Elements whose whole content goes with them.
const QSet<QString> &droppedWithContent() {
    // Checked before keptElements, so an element named here loses its content even when it sits
    // inside a kept element.
    static const QSet<QString> names = {"script", "style", "head", "title", "iframe", "frame", "frameset",
                                        "object", "embed", "applet", "svg", "math", "form", "select",
                                        "textarea", "button", "template", "noscript", "video", "audio",
                                        "canvas", "map", "picture", "xml"};
    return names;
}

// Elements that never have content: no closing tag is awaited.
const QSet<QString> &voidElements() {
    // A kept void element is written as <name/>. A dropped one listed here, such as embed, is
    // removed without searching for a closing tag.
    static const QSet<QString> names = {"br", "img", "link", "meta", "base", "input", "source", "track",
                                        "area", "col", "embed", "hr", "param", "wbr", "image"};
    return names;
}

// These are the only class names that survive; every other attribute, including href and style, is
// left out.
const QSet<QString> &styledClasses() {
    static const QSet<QString> names = {"highlight", "important", "privacy-commitment", "contact-info",
                                        "rights-box", "data-table"};
    return names;
}

// One parsed tag with a lowercased name; attributes other than class are parsed only to be stepped
// over.
struct Tag {
    QString name;
    bool closing = false;
    bool selfClosing = false;
    QString classes; // the styled classes it names, space-separated
};

// The styled classes of a class attribute value, in their order.
QString styledClassesOf(const QString &value) {
    // Names are compared lowercased and repeats after the first are dropped. Example: "Highlight
    // foo highlight" gives "highlight".
    QStringList kept;
    for (const QString &name : value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (styledClasses().contains(name.toLower()) && !kept.contains(name.toLower()))
            kept.append(name.toLower());
    return kept.join(QLatin1Char(' '));
}

// Reads the tag starting at html[at] == '<'; sets end past its '>'. None when the text
// there is no tag (a stray "<") or the tag never ends.
std::optional<Tag> readTag(const QString &html, qsizetype at, qsizetype &end) {
    qsizetype i = at + 1;
    Tag tag;
    if (i < html.size() && html[i] == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < html.size() && (html[i].isLetterOrNumber() || html[i] == QLatin1Char('-') || html[i] == QLatin1Char(':')))
        ++i;
    // The name must start with a letter, so "< p" or "<3" are no tag and come out as escaped text.
    if (i == nameStart || !html[nameStart].isLetter())
        return std::nullopt;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    // Attributes up to the closing '>', quotes respected.
    while (i < html.size() && html[i] != QLatin1Char('>')) {
        const QChar c = html[i];
        if (c.isSpace() || c == QLatin1Char('/')) {
            // A space after a slash clears the flag again, so only a slash directly before '>' or
            // before the next attribute marks the tag self-closing.
            tag.selfClosing = c == QLatin1Char('/');
            ++i;
            continue;
        }
        const qsizetype attrStart = i;
        while (i < html.size() && !html[i].isSpace() && html[i] != QLatin1Char('=') && html[i] != QLatin1Char('>') &&
               html[i] != QLatin1Char('/'))
            ++i;
        const QString attribute = html.mid(attrStart, i - attrStart).toLower();
        while (i < html.size() && html[i].isSpace())
            ++i;
        QString value;
        if (i < html.size() && html[i] == QLatin1Char('=')) {
            ++i;
            while (i < html.size() && html[i].isSpace())
                ++i;
            if (i < html.size() && (html[i] == QLatin1Char('"') || html[i] == QLatin1Char('\''))) {
                const QChar quote = html[i];
                const qsizetype close = html.indexOf(quote, i + 1);
                // An unclosed quote makes the whole tag unreadable; the caller then escapes the
                // '<' and scans on after it.
                if (close < 0)
                    return std::nullopt;
                value = html.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < html.size() && !html[i].isSpace() && html[i] != QLatin1Char('>'))
                    ++i;
                value = html.mid(valueStart, i - valueStart);
            }
        }
        if (attribute == QLatin1String("class"))
            tag.classes = styledClassesOf(value);
        // Makes sure each pass of the loop moves forward by at least one character.
        if (attrStart == i)
            ++i;
    }
    // Reaching the end without '>' means the tag never closed.
    if (i >= html.size())
        return std::nullopt;
    end = i + 1;
    return tag;
}

// Text with character references kept and every markup character escaped.
void appendText(QString &out, QStringView text) {
    // A reference is kept only in full form with its ';': a decimal of up to 7 digits, a hex of up
    // to 6 digits, or a name of up to 32 characters. Example: "&amp;" stays as it is, while "AT&T"
    // becomes "AT&amp;T".
    static const QRegularExpression reference(QStringLiteral("^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,31});"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            const auto match = reference.match(text.mid(i));
            if (match.hasMatch()) {
                out += match.captured(0);
                // Jumps past the rest of the reference; the loop's ++i supplies the last step.
                i += match.capturedLength(0) - 1;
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
    // A comment ends only at "-->", so a '>' inside it does not end it early; other declarations
    // end at their first '>'.
    if (html.mid(at, 4) == QLatin1String("<!--")) {
        const qsizetype close = html.indexOf(QLatin1String("-->"), at + 4);
        return close < 0 ? html.size() : close + 3;
    }
    const qsizetype close = html.indexOf(QLatin1Char('>'), at);
    return close < 0 ? html.size() : close + 1;
}

// Skips the content of a dropped element up to and past its closing tag.
qsizetype skipElement(const QString &html, qsizetype from, const QString &name) {
    // Nested elements of the same name are counted, so "<svg><svg></svg></svg>" is skipped whole;
    // other tags inside are read only to be stepped over.
    int depth = 1;
    qsizetype i = from;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            return html.size();
        qsizetype end = lt + 1;
        const std::optional<Tag> tag = readTag(html, lt, end);
        i = end;
        // When the text after '<' is no tag, end stays at lt + 1, so the scan moves on by one
        // character.
        if (!tag || tag->name != name)
            continue;
        if (tag->closing && --depth == 0)
            return end;
        if (!tag->closing && !tag->selfClosing)
            ++depth;
    }
    // With no matching closing tag, everything to the end of the text is dropped.
    return html.size();
}

} // namespace

namespace HtmlSanitizer {

QString sanitize(const QString &html) {
    QString out;
    QStringList open; // kept elements still open, innermost last
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        appendText(out, QStringView(html).mid(i, (lt < 0 ? html.size() : lt) - i));
        if (lt < 0)
            break;
        const QChar next = lt + 1 < html.size() ? html[lt + 1] : QChar();
        // Checked before readTag, because "<!" and "<?" fail its letter test and would otherwise
        // come out as escaped text.
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            i = skipDeclaration(html, lt);
            continue;
        }
        qsizetype end = lt + 1;
        const std::optional<Tag> tag = readTag(html, lt, end);
        if (!tag) {
            // A '<' that starts no readable tag is kept as visible text.
            out += QStringLiteral("&lt;");
            i = lt + 1;
            continue;
        }
        i = end;
        if (!tag->closing && droppedWithContent().contains(tag->name)) {
            // A self-closed or void dropped element has no content to skip.
            if (!tag->selfClosing && !voidElements().contains(tag->name))
                i = skipElement(html, end, tag->name);
            continue;
        }
        // An element in neither list loses only its tags, and its content is scanned on as usual.
        if (!keptElements().contains(tag->name))
            continue;
        if (tag->closing) {
            // A closing tag with no open element of that name is ignored. Example: "<b><i>x</b>"
            // closes i and then b, giving "<b><i>x</i></b>".
            const qsizetype at = open.lastIndexOf(tag->name);
            if (at < 0)
                continue;
            // Closes what was left open inside it too, so the output stays well nested.
            while (open.size() > at)
                out += QStringLiteral("</%1>").arg(open.takeLast());
            continue;
        }
        if (voidElements().contains(tag->name)) {
            // Void tags carry no class, so "<br class=highlight>" becomes "<br/>".
            out += QStringLiteral("<%1/>").arg(tag->name);
            continue;
        }
        out += tag->classes.isEmpty() ? QStringLiteral("<%1>").arg(tag->name)
                                      : QStringLiteral("<%1 class=\"%2\">").arg(tag->name, tag->classes);
        // A self-closed non-void tag such as "<p/>" is written as an empty pair.
        if (tag->selfClosing)
            out += QStringLiteral("</%1>").arg(tag->name);
        else
            open.append(tag->name);
    }
    // Elements still open at the end are closed innermost first.
    while (!open.isEmpty())
        out += QStringLiteral("</%1>").arg(open.takeLast());
    return out;
}

// Example: "a\r\nb\n\n  c" gives "<p>a<br/>b</p><p>c</p>". CRLF becomes LF, and a blank line
// (spaces or tabs allowed) splits paragraphs. Each paragraph is trimmed and escaped, and its
// remaining line breaks become <br/>.
QString plainTextAsHtml(const QString &text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs;
    for (const QString &paragraph : normalised.split(QRegularExpression(QStringLiteral("\n[ \t]*\n")), Qt::SkipEmptyParts))
        paragraphs.append(QStringLiteral("<p>") +
                          paragraph.trimmed().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")) +
                          QStringLiteral("</p>"));
    return paragraphs.join(QString());
}

} // namespace HtmlSanitizer
