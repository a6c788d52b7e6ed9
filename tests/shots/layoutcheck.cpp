#include "layoutcheck.h"
#include "covering.h"
#include "textfit.h"
#include "visualtree.h"

#include "app/utils/responsiveutils.h"
#include "app/views/responsivestate.h"
#include "platform/textscalesource.h"

#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>
#include <cmath>

using namespace VisualTree;

namespace {
constexpr double kCaptionFloor = ResponsiveUtils::kCaptionFloor;
constexpr double kReadingFloor = ResponsiveUtils::kReadingFloor;

// Whether the scrolling area can bring the rectangle (scene coordinates) into its view.
bool reachable(QQuickItem *flickable, const QRectF &rect) {
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    const QRectF local = content->mapRectFromScene(rect);
    double contentWidth = flickable->property("contentWidth").toDouble();
    double contentHeight = flickable->property("contentHeight").toDouble();
    if (contentWidth <= 0)
        contentWidth = content->width() > 0 ? content->width() : flickable->width();
    if (contentHeight <= 0)
        contentHeight = content->height() > 0 ? content->height() : flickable->height();
    // A view's content starts at its origin: a list or grid places its header above 0.
    const double left = flickable->property("originX").toDouble() - flickable->property("leftMargin").toDouble();
    const double top = flickable->property("originY").toDouble() - flickable->property("topMargin").toDouble();
    const QRectF extent(left, top,
                        std::max(contentWidth, flickable->width()) + flickable->property("leftMargin").toDouble(),
                        std::max(contentHeight, flickable->height()) + flickable->property("topMargin").toDouble());
    return contains(extent, local);
}

// The first clip from the item (a text may clip its own lines) up to stop (not included) that
// cuts the rectangle, or none: the item is seen whole once stop shows it.
QQuickItem *cutBy(QQuickItem *item, QQuickItem *stop, const QRectF &rect) {
    for (QQuickItem *up = item; up && up != stop; up = up->parentItem())
        if (clips(up) && !contains(sceneRect(up), rect))
            return up;
    return nullptr;
}

// Whether the item can be seen whole: inside every clip it lies in, and inside the window and
// its dialog, or inside a scrolling area that can bring it into view (which is checked to lie
// inside them in its turn). What is wrong, and the measures: none when it can.
QPair<QString, QString> placement(QQuickItem *item, const QRectF &rect) {
    const QRectF window(QPointF(0, 0), item->window()->size());
    QQuickItem *dialog = nearest(item, isDialog);
    QQuickItem *scroller = nearest(item, isScrolling);
    if (scroller && dialog && nearest(scroller, isDialog) != dialog)
        scroller = nullptr;
    if (QQuickItem *clip = cutBy(item, scroller, rect)) {
        const bool hidden = (sceneRect(clip) & rect).isEmpty();
        return {QStringLiteral("%1 by the clip of %2").arg(hidden ? QStringLiteral("is hidden") : QStringLiteral("is cut"),
                                                          describe(clip)),
                QStringLiteral("(%1)").arg(size(rect))};
    }
    if (scroller) {
        if (!reachable(scroller, rect))
            return {QStringLiteral("lies beyond the end of its scrolling area"), QString()};
        return {};
    }
    if (!contains(window, rect))
        return {QStringLiteral("lies outside the window"), QStringLiteral("(%1)").arg(size(rect))};
    if (dialog && !contains(sceneRect(dialog), rect))
        return {QStringLiteral("lies outside its dialog"), QStringLiteral("(%1)").arg(size(rect))};
    return {};
}

void addPlacement(QList<LayoutCheck::Problem> &problems, QQuickItem *item, const QRectF &rect, const QString &lead = {}) {
    if (const auto [kind, detail] = placement(item, rect); !kind.isEmpty())
        problems.append({describe(item), lead + kind, detail});
}

struct Found {
    QList<QQuickItem *> texts, icons, controls, dialogs, scrollers;
};

void collect(QQuickItem *item, Found &found) {
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    // A text that clips its own lines to a box of no size shows none of them: it is checked
    // as well.
    if (isText(item) && !item->property("text").toString().isEmpty() && (shown(item) || item->clip()))
        found.texts.append(item);
    if (shown(item)) {
        if (isIcon(item))
            found.icons.append(item);
        if (isControl(item))
            found.controls.append(item);
        if (isDialog(item))
            found.dialogs.append(item);
    }
    // An area with no height still holds what it hides.
    if (isScrolling(item))
        found.scrollers.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, found);
}

// A dialog hides the screen beneath it: no text of the screen reads through its panel.
QList<LayoutCheck::Problem> dialogProblems(QQuickItem *dialog) {
    QList<LayoutCheck::Problem> problems;
    if (!contains(QRectF(QPointF(0, 0), dialog->window()->size()), sceneRect(dialog)))
        problems.append({describe(dialog), QStringLiteral("the dialog does not fit the window"), size(sceneRect(dialog))});
    if (opacityOf(dialog) < kOpaque)
        problems.append({describe(dialog), QStringLiteral("the screen beneath shows through the dialog"),
                         QStringLiteral("(drawn at %1 opacity)").arg(opacityOf(dialog), 0, 'f', 2)});
    else if (!coveredWithin(dialog, sceneRect(dialog)))
        problems.append({describe(dialog), QStringLiteral("the screen beneath shows through the dialog"),
                         QStringLiteral("(it has no opaque face)")});
    return problems;
}

// A vertical scroll bar whose handle is drawn where a user sees it whole: the style may keep a
// bar shown yet fade its handle out until the area is moved, and a clip, the window's edge or
// its dialog's may cut it.
bool showsScrollHandle(QQuickItem *flickable) {
    for (QQuickItem *child : flickable->childItems()) {
        if (!child->inherits("QQuickScrollBar") || !shown(child) ||
            child->property("orientation").toInt() != Qt::Vertical)
            continue;
        auto *handle = child->property("contentItem").value<QQuickItem *>();
        if (!handle || !shown(handle))
            continue;
        const QRectF rect = sceneRect(handle);
        QQuickItem *dialog = nearest(handle, isDialog);
        if (contains(seen(handle, rect), rect) && (!dialog || contains(sceneRect(dialog), rect)))
            return true;
    }
    return false;
}

// Every scrolling area lies where it can be seen whole, and one that hides part of its
// content shows it with a scroll bar's handle, before the user touches it.
QList<LayoutCheck::Problem> scrollerProblems(const QList<QQuickItem *> &scrollers) {
    QList<LayoutCheck::Problem> problems;
    for (QQuickItem *scroller : scrollers) {
        const double contentHeight = scroller->property("contentHeight").toDouble();
        if (scroller->height() < kTolerance && contentHeight > kTolerance) {
            problems.append({describe(scroller), QStringLiteral("has no height, so its content cannot be seen"),
                             QStringLiteral("(%1 px)").arg(contentHeight, 0, 'f', 0)});
            continue;
        }
        if (!shown(scroller))
            continue;
        addPlacement(problems, scroller, sceneRect(scroller), QStringLiteral("the scrolling area "));
        const double hidden = contentHeight - scroller->height();
        if (hidden > kTolerance && !showsScrollHandle(scroller))
            problems.append({describe(scroller), QStringLiteral("hides content without a visible scroll bar"),
                             QStringLiteral("(%1 px)").arg(hidden, 0, 'f', 0)});
    }
    return problems;
}

int pixelSize(const QFont &font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

// The size of a text's smallest letters: rich text sets its own sizes in its markup.
int pixelSize(QQuickItem *text) {
    const QFont font = text->property("font").value<QFont>();
    if (text->property("textFormat").toInt() != Qt::RichText)
        return pixelSize(font);
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(text->property("text").toString());
    int smallest = INT_MAX;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (!fragment.fragment().text().trimmed().isEmpty())
                smallest = std::min(smallest, pixelSize(fragment.fragment().charFormat().font()));
    return smallest == INT_MAX ? pixelSize(font) : smallest;
}

// A text's place in the visual tree (each step the item's type and its index among its
// siblings) and its text: the same text of the same scene built at another text scale.
QString placeOf(QQuickItem *text) {
    QString place = text->property("text").toString();
    for (QQuickItem *item = text; item->parentItem(); item = item->parentItem())
        place.prepend(typeName(item) + QLatin1Char('#') + QString::number(item->parentItem()->childItems().indexOf(item)) +
                      QLatin1Char('/'));
    return place;
}

// Whether the size follows the system's text scale from its size at none: both sizes are whole
// pixels, so a pixel of rounding each is no fault.
bool grew(int pixels, int before, double textScale) { return pixels >= (before - kTolerance) * textScale - kTolerance; }

// Text under its floor, which grows with the system's text scale: a user who set one reads
// text at the size they asked for. Text scrolled out of view is read once it is scrolled in:
// it keeps its floor.
QList<LayoutCheck::Problem> sizeProblems(QQuickItem *text, double textScale, const LayoutCheck::TextSizes &unscaled) {
    const int pixels = pixelSize(text);
    const double floor = std::floor((isReading(text) ? kReadingFloor : kCaptionFloor) * textScale);
    if (pixels < floor)
        return {{describe(text), QStringLiteral("is smaller than its floor"),
                 QStringLiteral("(text of %1 px, under %2 px)").arg(pixels).arg(floor)}};
    const auto before = unscaled.constFind(placeOf(text));
    if (before == unscaled.constEnd() || grew(pixels, *before, textScale))
        return {};
    return {{describe(text), QStringLiteral("does not grow with the system text scale"),
             QStringLiteral("(text of %1 px, %2 px without it: to %3 px)")
                 .arg(pixels).arg(*before).arg(*before * textScale, 0, 'f', 0)}};
}

constexpr double kDwarfed = 0.9;

// An icon beside text (in one row, a button, a field or a notice) grows with it: a glyph at its size of
// no text scale beside letters 1.75 times as tall reads as a mistake.
QList<LayoutCheck::Problem> iconProblems(const QList<QQuickItem *> &icons, const QList<QQuickItem *> &texts,
                                         double textScale, const LayoutCheck::TextSizes &unscaled) {
    QList<LayoutCheck::Problem> problems;
    if (unscaled.isEmpty())
        return problems;
    for (QQuickItem *icon : icons) {
        const auto before = unscaled.constFind(placeOf(icon));
        if (before == unscaled.constEnd() || grew(pixelSize(icon), *before, textScale))
            continue;
        // An icon still about as tall as the letters beside it reads as designed.
        const auto dwarfed = [icon](QQuickItem *text) { return pixelSize(icon) < kDwarfed * pixelSize(text); };
        QQuickItem *beside = nearest(icon, [](QQuickItem *up) {
            return isButton(up) || isNotice(up) || isType(up, "AuthTextField");
        });
        if (!beside && (icon->parentItem()->inherits("QQuickRow") || icon->parentItem()->inherits("QQuickRowLayout")))
            beside = icon->parentItem();
        if (!beside)
            continue;
        for (QQuickItem *text : texts) {
            const auto textBefore = unscaled.constFind(placeOf(text));
            if (!beside->isAncestorOf(text) || textBefore == unscaled.constEnd() || !isRead(text) ||
                !grew(pixelSize(text), *textBefore, textScale) || !dwarfed(text))
                continue;
            problems.append({describe(icon) + QStringLiteral(" beside ") + describe(text),
                             QStringLiteral("the icon does not grow with its text"),
                             QStringLiteral("(icon of %1 px, text of %2 px)").arg(pixelSize(icon)).arg(pixelSize(text))});
            break;
        }
    }
    return problems;
}

// A control smaller than a fingertip, or than a mouse pointer aimed in a hurry.
constexpr double kSmallestHit = 24;

QList<LayoutCheck::Problem> controlProblems(const QList<QQuickItem *> &controls, const QList<QQuickItem *> &texts) {
    QList<LayoutCheck::Problem> problems;
    for (QQuickItem *control : controls) {
        QRectF rect = sceneRect(control);
        // A mouse area that takes no button only shapes the pointer; one on a text is a link
        // in running text, as tall as its line.
        const bool onText = control->parentItem() && isText(control->parentItem());
        const bool hit = !control->inherits("QQuickTextInput") &&
                         !(control->inherits("QQuickMouseArea") &&
                           (onText || control->property("acceptedButtons").toInt() == 0));
        if (hit && control->isEnabled() &&
            (control->width() < kSmallestHit - kTolerance || control->height() < kSmallestHit - kTolerance))
            problems.append({describe(control), QStringLiteral("its hit area is under 24 px"),
                             QStringLiteral("(%1x%2 px)").arg(control->width(), 0, 'f', 0).arg(control->height(), 0, 'f', 0)});
        // A field's typed text in view whole: text scrolled within its field shows cut (a
        // password's dots, which no one reads, may scroll).
        if (control->inherits("QQuickTextInput") && !control->property("text").toString().isEmpty() &&
            control->property("echoMode").toInt() == 0 &&
            control->property("contentWidth").toDouble() > control->width() + kTolerance)
            problems.append({describe(control), QStringLiteral("its text does not fit its field and shows scrolled"),
                             QStringLiteral("(text of %1 px in %2 px)")
                                 .arg(control->property("contentWidth").toDouble(), 0, 'f', 0)
                                 .arg(control->width(), 0, 'f', 0)});
        // A mouse area may reach past what it lies on, for an easier hit: the user sees that.
        if (control->inherits("QQuickMouseArea") && control->parentItem())
            rect &= sceneRect(control->parentItem());
        addPlacement(problems, control, rect);
        problems << TextFit::labelProblems(control, texts);
    }
    return problems;
}
} // namespace

namespace LayoutCheck {

QString Problem::sentence() const {
    return item + QStringLiteral(": ") + kind + (detail.isEmpty() ? QString() : QLatin1Char(' ') + detail);
}

namespace {
class FixedTextScale : public TextScaleSource {
public:
    double value = 1.0;
    double scale() const override { return value; }
};
} // namespace

QList<double> textScales() { return {1.0, 1.75}; }

void useTextScale(double scale) {
    static FixedTextScale source;
    source.value = scale;
    ResponsiveState::instance()->followTextScale(source);
}

TextSizes textSizes(QQuickItem *root) {
    Found found;
    collect(root, found);
    TextSizes sizes;
    for (QQuickItem *item : found.texts + found.icons)
        sizes.insert(placeOf(item), pixelSize(item));
    return sizes;
}

QList<Problem> problems(QQuickItem *root, double textScale, const TextSizes &unscaled) {
    Found found;
    collect(root, found);
    QList<Problem> problems;

    QList<Covering::SeenText> seenTexts;
    for (QQuickItem *text : found.texts) {
        if (isRead(text))
            problems << sizeProblems(text, textScale, unscaled) << TextFit::problems(text);
        const QRectF drawn = glyphs(text);
        if (drawn.isEmpty())
            continue;
        addPlacement(problems, text, drawn);
        const QRectF visible = seen(text, drawn);
        if (visible.width() >= kTolerance && visible.height() >= kTolerance)
            seenTexts.append({text, visible});
    }
    if (std::none_of(seenTexts.begin(), seenTexts.end(), [](const Covering::SeenText &text) { return isRead(text.item); }))
        problems.append({QStringLiteral("the scene"), QStringLiteral("shows no text"), QString()});
    QList<Covering::SeenText> seenIcons;
    for (QQuickItem *icon : found.icons)
        if (const QRectF visible = seen(icon, glyphs(icon)); sizeable(visible))
            seenIcons.append({icon, visible});
    problems << Covering::problems(root, seenTexts, seenIcons);
    problems << iconProblems(found.icons, found.texts, textScale, unscaled);
    problems << controlProblems(found.controls, found.texts);
    for (QQuickItem *dialog : found.dialogs)
        problems << dialogProblems(dialog);
    problems << scrollerProblems(found.scrollers);
    return problems;
}

} // namespace LayoutCheck
