#include "layoutcheck.h"

#include "app/utils/responsiveutils.h"
#include "app/views/responsivestate.h"
#include "platform/textscalesource.h"

#include <QFontInfo>
#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>
#include <cmath>

namespace {
constexpr double kCaptionFloor = ResponsiveUtils::kCaptionFloor;
constexpr double kReadingFloor = ResponsiveUtils::kReadingFloor;
// Rounding of anchored sizes; a pixel of overlap is no fault.
constexpr double kTolerance = 1.0;

bool isType(const QObject *object, const char *type) {
    const QByteArray name(type);
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QByteArray className(meta->className());
        if (className == name || className.startsWith(name + "_QMLTYPE_") || className.startsWith(name + "_QML_"))
            return true;
    }
    return false;
}

QQuickItem *nearest(QQuickItem *item, const std::function<bool(QQuickItem *)> &is) {
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (is(up))
            return up;
    return nullptr;
}

bool isDialog(QQuickItem *item) { return isType(item, "DialogBase"); }
bool isNotice(QQuickItem *item) { return isType(item, "NoticeBar"); }
bool isScrolling(QQuickItem *item) { return item->inherits("QQuickFlickable"); }
// Icons are glyphs of the icon font: pictures, not text.
bool isText(QQuickItem *item) { return item->inherits("QQuickText") && !isType(item, "Icon"); }
bool isControl(QQuickItem *item) {
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput") ||
           (item->inherits("QQuickMouseArea") && item->isEnabled());
}
// Text a user reads to act on.
bool isReading(QQuickItem *item) {
    return nearest(item, [](QQuickItem *up) {
               return isDialog(up) || isNotice(up) || up->inherits("QQuickAbstractButton") ||
                      isType(up, "AuthTextField") || isType(up, "AuthConsentRow");
           }) != nullptr;
}

// Text with a letter or a digit is read; a lone symbol (an emoji badge, a separator) is a picture.
bool isRead(QQuickItem *text) {
    const QString content = text->property("text").toString();
    return std::any_of(content.begin(), content.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString typeName(const QObject *object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    const int cut = name.indexOf(QLatin1String("_QML"));
    return cut > 0 ? name.left(cut) : name;
}

QString describe(QQuickItem *item) {
    QString name = typeName(item);
    if (!item->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(item->objectName());
    QString text = item->property("text").toString();
    // A link's mouse area is named by the text it lies on.
    if (text.isEmpty() && item->parentItem())
        text = item->parentItem()->property("text").toString();
    if (!text.isEmpty())
        name += QStringLiteral(" '%1'").arg(text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return name;
}

QString size(const QRectF &rect) {
    return QStringLiteral("%1x%2 px at %3,%4")
        .arg(rect.width(), 0, 'f', 0).arg(rect.height(), 0, 'f', 0).arg(rect.x(), 0, 'f', 0).arg(rect.y(), 0, 'f', 0);
}

double opacityOf(QQuickItem *item) {
    double opacity = 1;
    for (QQuickItem *up = item; up; up = up->parentItem())
        opacity *= up->opacity();
    return opacity;
}

bool shown(QQuickItem *item) {
    for (QQuickItem *up = item; up; up = up->parentItem())
        if (!up->isVisible())
            return false;
    return opacityOf(item) > 0.01 && item->width() > 0 && item->height() > 0;
}

QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// An item draws nothing of its children outside itself when it clips, or when it is drawn
// through a layer (a texture of its own size: a mask of rounded corners).
bool clips(QQuickItem *item) {
    if (item->clip())
        return true;
    const auto *layer = item->property("layer").value<QObject *>();
    return layer && layer->property("enabled").toBool();
}

// The part of the item that can be seen: inside every clipping ancestor and the window.
QRectF seen(QQuickItem *item, const QRectF &rect) {
    QRectF visible = rect & QRectF(QPointF(0, 0), item->window()->size());
    for (QQuickItem *up = item->parentItem(); up && !visible.isEmpty(); up = up->parentItem())
        if (clips(up))
            visible &= sceneRect(up);
    return visible;
}

// Where a text's glyphs are drawn, in scene coordinates.
QRectF glyphs(QQuickItem *text) {
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    double x = 0;
    double y = 0;
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    if (horizontal & Qt::AlignRight)
        x = text->width() - width;
    else if (horizontal & Qt::AlignHCenter)
        x = (text->width() - width) / 2;
    const int vertical = text->property("verticalAlignment").toInt();
    if (vertical & Qt::AlignBottom)
        y = text->height() - height;
    else if (vertical & Qt::AlignVCenter)
        y = (text->height() - height) / 2;
    return text->mapRectToScene(QRectF(x, y, width, height));
}

bool contains(const QRectF &outer, const QRectF &inner) {
    return inner.left() >= outer.left() - kTolerance && inner.top() >= outer.top() - kTolerance &&
           inner.right() <= outer.right() + kTolerance && inner.bottom() <= outer.bottom() + kTolerance;
}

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
// inside them in its turn).
QString placement(QQuickItem *item, const QRectF &rect) {
    const QRectF window(QPointF(0, 0), item->window()->size());
    QQuickItem *dialog = nearest(item, isDialog);
    QQuickItem *scroller = nearest(item, isScrolling);
    if (scroller && dialog && nearest(scroller, isDialog) != dialog)
        scroller = nullptr;
    if (QQuickItem *clip = cutBy(item, scroller, rect)) {
        const bool hidden = (sceneRect(clip) & rect).isEmpty();
        return QStringLiteral("%1 by the clip of %2 (%3)")
            .arg(hidden ? QStringLiteral("is hidden") : QStringLiteral("is cut"), describe(clip), size(rect));
    }
    if (scroller) {
        if (!reachable(scroller, rect))
            return QStringLiteral("lies beyond the end of its scrolling area");
        return QString();
    }
    if (!contains(window, rect))
        return QStringLiteral("lies outside the window (%1)").arg(size(rect));
    if (dialog && !contains(sceneRect(dialog), rect))
        return QStringLiteral("lies outside its dialog (%1)").arg(size(rect));
    return QString();
}

struct Found {
    QList<QQuickItem *> texts, controls, dialogs, scrollers;
};

void collect(QQuickItem *item, Found &found) {
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    if (shown(item)) {
        if (isText(item) && !item->property("text").toString().isEmpty())
            found.texts.append(item);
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

constexpr double kOpaque = 0.9;

bool opaque(const QColor &colour) { return colour.alphaF() > kOpaque; }

// A gradient (of a rectangle or a shape's path) none of whose stops lets through what lies behind.
bool opaque(QObject *gradient) {
    QQmlListReference stops(gradient, "stops");
    if (!stops.isValid() || stops.count() == 0)
        return false;
    for (qsizetype i = 0; i < stops.count(); ++i)
        if (!opaque(stops.at(i)->property("color").value<QColor>()))
            return false;
    return true;
}

// Whether the item itself hides what lies behind its rectangle: an opaque fill, or frosted
// glass (which shows it blurred past reading).
bool hidesBehind(QQuickItem *item) {
    if (item->inherits("QQuickRectangle")) {
        if (auto *gradient = item->property("gradient").value<QJSValue>().toQObject())
            return opaque(gradient);
        return opaque(item->property("color").value<QColor>());
    }
    if (item->inherits("QQuickShape")) {
        QQmlListReference paths(item, "data");
        for (qsizetype i = 0; paths.isValid() && i < paths.count(); ++i) {
            QObject *path = paths.at(i);
            if (!path->inherits("QQuickShapePath"))
                continue;
            auto *gradient = path->property("fillGradient").value<QObject *>();
            if (gradient ? opaque(gradient) : opaque(path->property("fillColor").value<QColor>()))
                return true;
        }
        return false;
    }
    if (isType(item, "FrostedGlass")) {
        const auto *backdrop = item->property("backdrop").value<QObject *>();
        return backdrop && backdrop->property("source").value<QObject *>();
    }
    return false;
}

// A face drawn in the subtree that hides what lies behind the rectangle (scene coordinates).
bool coveredWithin(QQuickItem *item, const QRectF &rect) {
    if (!item->isVisible() || item->opacity() < kOpaque)
        return false;
    if (hidesBehind(item) && contains(sceneRect(item), rect))
        return true;
    for (QQuickItem *child : item->childItems())
        if (coveredWithin(child, rect))
            return true;
    return false;
}

// A dialog hides the screen beneath it: no text of the screen reads through its panel.
QString seeThrough(QQuickItem *dialog) {
    if (opacityOf(dialog) < kOpaque)
        return QStringLiteral("the dialog is drawn at %1 opacity: the screen beneath shows through")
            .arg(opacityOf(dialog), 0, 'f', 2);
    if (!coveredWithin(dialog, sceneRect(dialog)))
        return QStringLiteral("the dialog has no opaque face: the screen beneath shows through");
    return QString();
}

// Whether one of the two texts lies under an opaque face of the branch drawn above it (a
// slider's knob over the track's label): only one of them can be seen there.
bool hidden(QQuickItem *a, QQuickItem *b, const QRectF &overlap) {
    auto chain = [](QQuickItem *item) {
        QList<QQuickItem *> up;
        for (; item; item = item->parentItem())
            up.prepend(item);
        return up;
    };
    const QList<QQuickItem *> upA = chain(a);
    const QList<QQuickItem *> upB = chain(b);
    int shared = 0;
    while (shared < upA.size() && shared < upB.size() && upA[shared] == upB[shared])
        ++shared;
    if (shared == 0 || shared >= upA.size() || shared >= upB.size())
        return false;
    // The branch drawn later (higher z, else later among the siblings) lies above.
    QQuickItem *branchA = upA[shared];
    QQuickItem *branchB = upB[shared];
    const QList<QQuickItem *> siblings = upA[shared - 1]->childItems();
    const bool aOnTop = branchA->z() != branchB->z() ? branchA->z() > branchB->z()
                                                     : siblings.indexOf(branchA) > siblings.indexOf(branchB);
    return coveredWithin(aOnTop ? branchA : branchB, overlap);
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
QStringList scrollerProblems(const QList<QQuickItem *> &scrollers) {
    QStringList problems;
    for (QQuickItem *scroller : scrollers) {
        const double contentHeight = scroller->property("contentHeight").toDouble();
        if (scroller->height() < kTolerance && contentHeight > kTolerance) {
            problems << describe(scroller) + QStringLiteral(": has no height, so its %1 px of content cannot be seen")
                                                 .arg(contentHeight, 0, 'f', 0);
            continue;
        }
        if (!shown(scroller))
            continue;
        if (const QString where = placement(scroller, sceneRect(scroller)); !where.isEmpty())
            problems << describe(scroller) + QStringLiteral(": the scrolling area ") + where;
        const double hidden = contentHeight - scroller->height();
        if (hidden > kTolerance && !showsScrollHandle(scroller))
            problems << describe(scroller) + QStringLiteral(": hides %1 px without a visible scroll bar").arg(hidden, 0, 'f', 0);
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

// Text under its floor, which grows with the system's text scale: a user who set one reads
// text at the size they asked for. Text scrolled out of view is read once it is scrolled in:
// it keeps its floor. Both sizes compared are whole pixels: a pixel of rounding each is no fault.
QString sizeProblem(QQuickItem *text, double textScale, const LayoutCheck::TextSizes &unscaled) {
    const int pixels = pixelSize(text);
    const double floor = std::floor((isReading(text) ? kReadingFloor : kCaptionFloor) * textScale);
    if (pixels < floor)
        return QStringLiteral("text of %1 px, under %2 px").arg(pixels).arg(floor);
    const auto before = unscaled.constFind(placeOf(text));
    if (before == unscaled.constEnd() || pixels >= (*before - kTolerance) * textScale - kTolerance)
        return QString();
    return QStringLiteral("text of %1 px, %2 px without the system text scale: it does not grow with it (to %3 px)")
        .arg(pixels).arg(*before).arg(*before * textScale, 0, 'f', 0);
}
} // namespace

namespace LayoutCheck {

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
    for (QQuickItem *text : found.texts)
        sizes.insert(placeOf(text), pixelSize(text));
    return sizes;
}

QStringList problems(QQuickItem *root, double textScale, const TextSizes &unscaled) {
    Found found;
    collect(root, found);
    QStringList problems;

    QList<QPair<QQuickItem *, QRectF>> seenTexts;
    for (QQuickItem *text : found.texts) {
        if (const QString sized = isRead(text) ? sizeProblem(text, textScale, unscaled) : QString(); !sized.isEmpty())
            problems << describe(text) + QStringLiteral(": ") + sized;
        const QRectF drawn = glyphs(text);
        if (drawn.isEmpty())
            continue;
        if (const QString where = placement(text, drawn); !where.isEmpty())
            problems << describe(text) + QStringLiteral(": ") + where;
        const QRectF visible = seen(text, drawn);
        if (visible.width() >= kTolerance && visible.height() >= kTolerance)
            seenTexts.append({text, visible});
    }

    for (int i = 0; i < seenTexts.size(); ++i)
        for (int j = i + 1; j < seenTexts.size(); ++j) {
            QQuickItem *a = seenTexts[i].first;
            QQuickItem *b = seenTexts[j].first;
            auto layer = [](QQuickItem *item) { return nearest(item, [](QQuickItem *up) { return isDialog(up) || isNotice(up); }); };
            if (layer(a) != layer(b))
                continue;
            const QRectF overlap = seenTexts[i].second & seenTexts[j].second;
            if (overlap.width() > kTolerance && overlap.height() > kTolerance && !hidden(a, b, overlap))
                problems << describe(a) + QStringLiteral(" overlaps ") + describe(b) + QStringLiteral(" by ") + size(overlap);
        }

    for (QQuickItem *control : found.controls) {
        QRectF rect = sceneRect(control);
        // A mouse area may reach past what it lies on, for an easier hit: the user sees that.
        if (control->inherits("QQuickMouseArea") && control->parentItem())
            rect &= sceneRect(control->parentItem());
        if (const QString where = placement(control, rect); !where.isEmpty())
            problems << describe(control) + QStringLiteral(": ") + where;
    }

    const QRectF window(QPointF(0, 0), root->window()->size());
    for (QQuickItem *dialog : found.dialogs) {
        if (!contains(window, sceneRect(dialog)))
            problems << describe(dialog) + QStringLiteral(": the dialog does not fit the window");
        if (const QString through = seeThrough(dialog); !through.isEmpty())
            problems << describe(dialog) + QStringLiteral(": ") + through;
    }

    problems << scrollerProblems(found.scrollers);
    return problems;
}

} // namespace LayoutCheck
