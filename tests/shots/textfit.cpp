#include "textfit.h"
#include "visualtree.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>

#include <climits>

using LayoutCheck::Problem;
using namespace VisualTree;

namespace {
QFont fontOf(QQuickItem *text) { return text->property("font").value<QFont>(); }
QString textOf(QQuickItem *text) { return text->property("text").toString(); }

QString quoted(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

// What the user reads of a one-line text cut with an ellipsis.
QString shownOfElided(QQuickItem *text) {
    const auto mode = Qt::TextElideMode(text->property("elide").toInt());
    return QFontMetricsF(fontOf(text)).elidedText(textOf(text), mode, text->width());
}

// The text from its start up to the end of its second word (all of it when it has fewer).
QString firstWords(const QString &text) {
    static const QRegularExpression word(QStringLiteral("\\S+"));
    auto match = word.globalMatch(text);
    qsizetype end = text.size();
    for (int words = 0; match.hasNext() && words < 2; ++words)
        end = match.next().capturedEnd();
    return text.left(end);
}

// A text the design cuts with an ellipsis keeps its first two words whole: a name cut inside
// its first word ("Germa…") or a two-word name cut in its second ("United Kingd…") reads as a
// fault, not as a long name shortened.
bool keepsFirstWords(QQuickItem *text) {
    const QString first = firstWords(textOf(text));
    if (first.size() == textOf(text).size())
        return false;
    return QFontMetricsF(fontOf(text)).horizontalAdvance(first + QChar(0x2026)) <= text->width() + kTolerance;
}

QList<Problem> truncation(QQuickItem *text) {
    if (!text->property("truncated").toBool())
        return {};
    const QString name = describe(text);
    const bool oneLine = text->property("wrapMode").toInt() == 0 || text->property("maximumLineCount").toInt() == 1;
    const QString shown = oneLine ? QStringLiteral("(shown as %1)").arg(quoted(shownOfElided(text))) : QString();
    if (text->property("elidesByDesign").toBool()) {
        if (keepsFirstWords(text))
            return {};
        return {{name, QStringLiteral("is cut inside its first two words, which the design keeps whole"), shown}};
    }
    if (text->property("elide").toInt() != Qt::ElideNone)
        return {{name, QStringLiteral("is cut with an ellipsis"), shown}};
    return {{name, QStringLiteral("loses the lines past its line limit"),
             QStringLiteral("(%1 lines)").arg(text->property("maximumLineCount").toInt())}};
}

// The room a text lays its lines out in: its width inside its padding.
double lineRoom(QQuickItem *text) {
    return text->width() - text->property("leftPadding").toDouble() - text->property("rightPadding").toDouble();
}

// Lays the text out as the item should (its font, the room inside its padding and its wrap
// mode, up to its line limit): where each line ends.
QList<int> lineEnds(QQuickItem *text, const QString &content) {
    QTextLayout layout(content, fontOf(text));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(text->property("wrapMode").toInt()));
    layout.setTextOption(option);
    const int maximumLines = text->property("maximumLineCount").toInt();
    QList<int> ends;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && ends.size() < maximumLines; line = layout.createLine()) {
        line.setLineWidth(lineRoom(text));
        ends.append(line.textStart() + line.textLength());
    }
    layout.endLayout();
    return ends;
}

// Plain text: laid out here as the item lays it out (markup sets sizes of its own).
bool plain(QQuickItem *text) {
    const int format = text->property("textFormat").toInt();
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(textOf(text)));
}

bool wraps(QQuickItem *text) {
    if (!plain(text))
        return false;
    const int wrap = text->property("wrapMode").toInt();
    return wrap != QTextOption::NoWrap && wrap != QTextOption::ManualWrap && lineRoom(text) > 0;
}

// A line that ends inside a word: a wrap that breaks anywhere, or a word longer than the box.
// And a text that draws fewer lines than its words take, with no sign that it is cut.
QList<Problem> brokenLines(QQuickItem *text) {
    if (!wraps(text))
        return {};
    QString content = textOf(text);
    content.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QList<int> ends = lineEnds(text, content);
    QList<Problem> found;
    static const QRegularExpression boundary(QStringLiteral("\\W"));
    for (const int end : ends)
        if (end > 0 && end < content.size() && content[end - 1].isLetterOrNumber() && content[end].isLetterOrNumber()) {
            const qsizetype start = content.lastIndexOf(boundary, end - 1) + 1;
            qsizetype stop = content.indexOf(boundary, end);
            if (stop < 0)
                stop = content.size();
            found.append({describe(text), QStringLiteral("breaks a word inside"),
                          QStringLiteral("(%1 / %2)").arg(quoted(content.mid(start, end - start)),
                                                            quoted(content.mid(end, stop - end)))});
            break;
        }
    const int drawn = text->property("lineCount").toInt();
    if (!text->property("truncated").toBool() && drawn > 0 && drawn < ends.size())
        found.append({describe(text), QStringLiteral("draws fewer lines than its words take"),
                      QStringLiteral("(%1 of %2: %3 is not shown)")
                          .arg(drawn).arg(ends.size()).arg(quoted(content.mid(ends[drawn - 1]).trimmed()))});
    return found;
}

// Wrapped lines taller than the text's own box run into what lies below it.
QList<Problem> outgrown(QQuickItem *text) {
    const double lines = text->property("lineCount").toInt();
    const double height = text->property("contentHeight").toDouble();
    if (lines < 2 || height <= text->height() + kTolerance)
        return {};
    return {{describe(text), QStringLiteral("runs past its own height"),
             QStringLiteral("(%1 lines of %2 px in a box of %3 px)")
                 .arg(lines).arg(height, 0, 'f', 0).arg(text->height(), 0, 'f', 0)}};
}
} // namespace

namespace TextFit {

QList<Problem> problems(QQuickItem *text) { return truncation(text) + brokenLines(text) + outgrown(text); }

QList<Problem> labelProblems(QQuickItem *control, const QList<QQuickItem *> &texts) {
    if (!control->inherits("QQuickControl"))
        return {};
    const QRectF box = sceneRect(control);
    const QRectF room = box.adjusted(control->property("leftPadding").toDouble(), control->property("topPadding").toDouble(),
                                     -control->property("rightPadding").toDouble(),
                                     -control->property("bottomPadding").toDouble());
    // The label: what the control draws as its content (a field's floating label, drawn on its
    // outline, lies outside it).
    auto *content = control->property("contentItem").value<QQuickItem *>();
    if (!content)
        return {};
    QList<Problem> found;
    for (QQuickItem *text : texts) {
        if ((text != content && !content->isAncestorOf(text)) || !isRead(text))
            continue;
        const QRectF drawn = glyphs(text);
        if (!contains(room, drawn))
            found.append({describe(control), QStringLiteral("its label ") + quoted(textOf(text).left(40)) +
                                                 QStringLiteral(" does not fit inside its padding"),
                          QStringLiteral("(label %1 in %2)").arg(size(drawn), size(room))});
    }
    return found;
}

} // namespace TextFit
