#include "htmlsanitizer.h"

#include "characterreferences.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

const QSet<QString> &keptElements() {
    static const QSet<QString> names = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "hr", "ul", "ol", "li",
                                        "strong", "b", "em", "i", "u", "a", "div", "span", "table", "thead",
                                        "tbody", "tr", "th", "td", "blockquote", "pre"};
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

// Elements outside the subset that an HTML renderer shows as blocks, kept as the block of the
// subset that shows the same (their separation from the text around them included).
QString keptAs(const QString &name) {
    static const QHash<QString, QString> aliases = {
        {"section", "div"}, {"article", "div"},  {"header", "div"}, {"footer", "div"},   {"address", "div"},
        {"figure", "div"},  {"figcaption", "div"}, {"main", "div"},  {"nav", "div"},      {"aside", "div"},
        {"hgroup", "div"},  {"center", "div"},  {"dl", "div"},      {"dt", "div"},       {"dd", "div"},
        {"details", "div"}, {"summary", "div"}, {"fieldset", "div"}, {"legend", "div"},  {"search", "div"},
        {"dialog", "div"},  {"menu", "ul"},     {"dir", "ul"}};
    if (keptElements().contains(name))
        return name;
    return aliases.value(name);
}

bool isInlineElement(const QString &name) {
    static const QSet<QString> names = {"strong", "b", "em", "i", "u", "a", "span"};
    return names.contains(name);
}

bool isCellElement(const QString &name) { return name == QLatin1String("td") || name == QLatin1String("th"); }

// Start tags that end a paragraph left open.
bool closesParagraph(const QString &name) {
    static const QSet<QString> names = {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
                                        "div", "dl", "fieldset", "figcaption", "figure", "footer", "h1", "h2", "h3", "h4",
                                        "h5", "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre",
                                        "search", "section", "table", "ul"};
    return names.contains(name);
}

// Elements whose end tag may be left out: the next of their name ends them.
bool endsAtItsNext(const QString &name) {
    static const QSet<QString> names = {"p", "li", "dt", "dd", "tr", "td", "th", "option"};
    return names.contains(name);
}

struct Tag {
    QString name;
    bool closing = false;
    bool selfClosing = false;
    QString classes; // the styled classes it names, space-separated
    QString dir;     // "ltr", "rtl" or "auto"
    QString start, value, type; // of a numbered list and its items, as numbers and a type
    bool reversed = false;
    bool hidden = false; // not shown: hidden, display:none, a dialog not open
    bool open = false;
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

// An integer as HTML reads one from an attribute (leading white space, a sign, digits, and
// whatever follows them ignored), within a list number's range; "" when there is none.
QString integerOf(const QString &value) {
    static const QRegularExpression integer(QStringLiteral("^\\s*([-+]?[0-9]+)"));
    const auto match = integer.match(value);
    if (!match.hasMatch())
        return QString();
    bool ok = false;
    const qlonglong number = match.captured(1).left(12).toLongLong(&ok);
    return ok ? QString::number(std::clamp<qlonglong>(number, -999999999, 999999999)) : QString();
}

// Whether an inline style hides the element (display: none).
bool styleHides(const QString &style) {
    for (const QString &declaration : style.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon > 0 && declaration.left(colon).trimmed().compare(QLatin1String("display"), Qt::CaseInsensitive) == 0 &&
            declaration.mid(colon + 1).trimmed().section(QLatin1Char(' '), 0, 0).compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Takes in what the subset keeps of an attribute.
void readAttribute(Tag &tag, const QString &name, QStringView written) {
    const QString value = CharacterReferences::decodedAttribute(written);
    if (name == QLatin1String("class")) {
        tag.classes = styledClassesOf(value);
    } else if (name == QLatin1String("dir")) {
        const QString dir = value.trimmed().toLower();
        if (dir == QLatin1String("ltr") || dir == QLatin1String("rtl") || dir == QLatin1String("auto"))
            tag.dir = dir;
    } else if (name == QLatin1String("hidden")) {
        tag.hidden = true;
    } else if (name == QLatin1String("style")) {
        tag.hidden = tag.hidden || styleHides(value);
    } else if (name == QLatin1String("open")) {
        tag.open = true;
    } else if (name == QLatin1String("reversed")) {
        tag.reversed = true;
    } else if (name == QLatin1String("start")) {
        tag.start = integerOf(value);
    } else if (name == QLatin1String("value")) {
        tag.value = integerOf(value);
    } else if (name == QLatin1String("type")) {
        static const QStringList types = {"1", "a", "A", "i", "I"};
        if (types.contains(value))
            tag.type = value;
    }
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
        const QString attribute = html.mid(attrStart, i - attrStart).toLower();
        while (i < size && html[i].isSpace())
            ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        if (i < size && html[i] == QLatin1Char('=')) {
            ++i;
            while (i < size && html[i].isSpace())
                ++i;
            valueStart = valueEnd = i;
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
        }
        if (!attribute.isEmpty() && !tag.closing)
            readAttribute(tag, attribute, QStringView(html).mid(valueStart, valueEnd - valueStart));
        if (attrStart == i)
            ++i;
    }
    if (i >= size)
        return Found::Unclosed;
    end = i + 1;
    return Found::Tag;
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

// One pass over a document, writing the subset.
class Sanitiser {
public:
    explicit Sanitiser(const QString &html) : _html(html) { _out.reserve(html.size()); }

    QString run() {
        qsizetype i = 0;
        Tag tag;
        while (i < _html.size()) {
            const qsizetype lt = _html.indexOf(QLatin1Char('<'), i);
            appendText(QStringView(_html).mid(i, (lt < 0 ? _html.size() : lt) - i));
            if (lt < 0)
                break;
            const QChar next = lt + 1 < _html.size() ? _html[lt + 1] : QChar();
            if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
                i = skipDeclaration(_html, lt);
                continue;
            }
            qsizetype end = lt + 1;
            const Found found = readTag(_html, lt, end, tag);
            if (found == Found::Unclosed) {
                _hidden.clear();
                appendText(QStringView(_html).mid(lt));
                break;
            }
            if (found == Found::NotATag) {
                appendText(u"<");
                i = lt + 1;
                continue;
            }
            i = end;
            if (!tag.closing && droppedWithContent().contains(tag.name)) {
                if (!tag.selfClosing && !voidElements().contains(tag.name))
                    i = skipElement(_html, end, tag.name);
                continue;
            }
            if (!_hidden.isEmpty() && stillHidden(tag))
                continue;
            if (tag.closing)
                close(tag);
            else
                i = openElement(tag, i);
        }
        while (!_open.empty())
            pop();
        return _out;
    }

private:
    // An element written, or dropped alone with what it holds kept (written empty).
    struct Open {
        QString name;    // as the document has it
        QString written; // as the subset has it
        qsizetype start = 0;   // in the output, of its tag
        qsizetype content = 0; // in the output, past its tag
        bool summary = false;  // a details element that has its summary
        qsizetype moveTo = -1; // a summary's place at the start of its details
        bool block = true;     // not an inline element
    };

    // Text with character references kept (written with their ";"), every markup character
    // escaped; the separation an element flattened before it owes it first.
    void appendText(QStringView text) {
        if (!_hidden.isEmpty() || text.isEmpty())
            return;
        // Whether it prints matters only where it would start a line or pay a separation.
        const bool printing = (!_inLine || _owed != Owed::Nothing) && std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
        if (printing && _inLine && _owed != Owed::Nothing)
            _out += _owed == Owed::Line ? QStringLiteral("<br/>") : QStringLiteral(" ");
        if (printing) {
            _owed = Owed::Nothing;
            _inLine = true;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('&')) {
                const CharacterReferences::Found reference = CharacterReferences::find(text.mid(i), false);
                if (reference.length > 0) {
                    _out += reference.written;
                    i += reference.length - 1;
                } else {
                    _out += QStringLiteral("&amp;");
                }
            } else if (c == QLatin1Char('<')) {
                _out += QStringLiteral("&lt;");
            } else if (c == QLatin1Char('>')) {
                _out += QStringLiteral("&gt;");
            } else {
                _out += c;
            }
        }
    }

    // A tag inside an element the document hides: whether it stays hidden. The element ends
    // at its end tag, at the end tag of one it stands in, or where a start tag ends it.
    bool stillHidden(const Tag &tag) {
        const bool ends = tag.closing ? (tag.name == _hidden && --_hiddenDepth == 0) : false;
        if (ends) {
            _hidden.clear();
            return true;
        }
        const bool outer = tag.closing && std::any_of(_open.begin(), _open.end(), [&](const Open &open) { return open.name == tag.name; });
        const bool next = !tag.closing && ((tag.name == _hidden && endsAtItsNext(tag.name) && _hiddenDepth == 1) ||
                                           (_hidden == QLatin1String("p") && closesParagraph(tag.name)));
        if (outer || next) {
            _hidden.clear();
            return false;
        }
        if (!tag.closing && tag.name == _hidden && !tag.selfClosing)
            ++_hiddenDepth;
        return true;
    }

    // Opens an element and returns where reading goes on.
    qsizetype openElement(const Tag &tag, qsizetype at) {
        const bool hides = tag.hidden || (tag.name == QLatin1String("dialog") && !tag.open);
        if (hides) {
            if (!tag.selfClosing && !voidElements().contains(tag.name)) {
                _hidden = tag.name;
                _hiddenDepth = 1;
            }
            return at;
        }
        // The document's own direction reaches every block in it.
        const bool document = tag.name == QLatin1String("html") || tag.name == QLatin1String("body");
        const QString written = document && !tag.dir.isEmpty() ? QStringLiteral("div") : keptAs(tag.name);
        if (written.isEmpty())
            return at;
        if (voidElements().contains(tag.name)) {
            writeTag(QStringLiteral("<%1/>").arg(written), true);
            return at;
        }
        if (_open.size() >= size_t(HtmlSanitizer::kMaxDepth)) {
            owe(written);
            if (!tag.selfClosing)
                ++_flattened[tag.name];
            return at;
        }
        const bool block = !isInlineElement(written);
        Open open{tag.name, written, _out.size()};
        open.block = block;
        if (tag.name == QLatin1String("summary") && !_open.empty() && _open.back().name == QLatin1String("details") && !_open.back().summary) {
            _open.back().summary = true;
            // A details element shows its summary first.
            if (_open.back().content < _out.size())
                open.moveTo = _open.back().content;
        }
        writeTag(openingTag(written, tag), block);
        open.content = _out.size();
        if (tag.selfClosing) {
            writeTag(QStringLiteral("</%1>").arg(written), block);
            return at;
        }
        _open.push_back(open);
        // A line feed just after a pre's start tag is not its text.
        if (written == QLatin1String("pre") && at < _html.size() && _html[at] == QLatin1Char('\n'))
            ++at;
        return at;
    }

    void close(const Tag &tag) {
        if (int &deeper = _flattened[tag.name]; deeper > 0) {
            --deeper;
            owe(keptAs(tag.name));
            return;
        }
        const auto at = std::find_if(_open.rbegin(), _open.rend(), [&](const Open &open) { return open.name == tag.name; });
        if (at == _open.rend())
            return;
        // Closes what was left open inside it too, so the output stays well nested.
        for (size_t count = size_t(at - _open.rbegin()) + 1; count > 0; --count)
            pop();
    }

    void pop() {
        const Open open = _open.back();
        _open.pop_back();
        writeTag(QStringLiteral("</%1>").arg(open.written), open.block);
        if (open.moveTo >= 0) {
            const QString summary = _out.mid(open.start);
            _out.truncate(open.start);
            _out.insert(open.moveTo, summary);
        }
    }

    static QString openingTag(const QString &written, const Tag &tag) {
        QString out = QLatin1Char('<') + written;
        const auto add = [&](const char *name, const QString &value) {
            if (!value.isEmpty())
                out += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value);
        };
        add("class", tag.classes);
        add("dir", tag.dir);
        if (written == QLatin1String("ol")) {
            add("start", tag.start);
            add("type", tag.type);
            add("reversed", tag.reversed ? QStringLiteral("reversed") : QString());
        }
        if (written == QLatin1String("li"))
            add("value", tag.value);
        return out + QLatin1Char('>');
    }

    void writeTag(const QString &tag, bool block) {
        _out += tag;
        if (block) {
            _inLine = false;
            _owed = Owed::Nothing;
        }
    }

    // An element flattened past the depth limit still separates its text from the text
    // around it as a renderer does: a block by a line, a cell by a space.
    void owe(const QString &written) {
        if (written.isEmpty() || isInlineElement(written))
            return;
        const Owed owed = isCellElement(written) ? Owed::Space : Owed::Line;
        _owed = std::max(_owed, owed);
    }

    enum class Owed { Nothing, Space, Line };

    const QString &_html;
    QString _out;
    std::vector<Open> _open;        // innermost last; at most HtmlSanitizer::kMaxDepth
    QHash<QString, int> _flattened; // elements opened beyond kMaxDepth, by name, not yet closed
    QString _hidden;                // the element the document hides, while inside it
    int _hiddenDepth = 0;           // of elements of its name open inside it, itself included
    bool _inLine = false;           // text written since the last block's tag
    Owed _owed = Owed::Nothing;
};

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
    // A reader of HTML reads every line end as a line feed.
    QString text = html;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Sanitiser(text).run();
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
