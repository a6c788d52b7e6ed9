#include "layoutcheck.h"

#include "app/utils/responsiveutils.h"
#include "app/views/responsivestate.h"
#include "platform/textscalesource.h"

#include <QFontInfo>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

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

bool shown(QQuickItem *item) {
    double opacity = 1;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->isVisible())
            return false;
        opacity *= up->opacity();
    }
    return opacity > 0.01 && item->width() > 0 && item->height() > 0;
}

QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The part of the item that can be seen: inside every clipping ancestor and the window.
QRectF seen(QQuickItem *item, const QRectF &rect) {
    QRectF visible = rect & QRectF(QPointF(0, 0), item->window()->size());
    for (QQuickItem *up = item->parentItem(); up && !visible.isEmpty(); up = up->parentItem())
        if (up->clip())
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

// Whether the item can be seen whole: inside the window and its dialog, or inside a
// scrolling area that can bring it into view (which itself lies inside them).
QString placement(QQuickItem *item, const QRectF &rect) {
    const QRectF window(QPointF(0, 0), item->window()->size());
    QQuickItem *dialog = nearest(item, isDialog);
    QQuickItem *scroller = nearest(item, isScrolling);
    if (scroller && (!dialog || nearest(scroller, isDialog) == dialog)) {
        if (!reachable(scroller, rect))
            return QStringLiteral("lies beyond the end of its scrolling area");
        return QString();
    }
    if (!contains(window, rect))
        return QStringLiteral("lies outside the window (%1)").arg(size(rect));
    if (dialog && !contains(sceneRect(dialog), rect))
        return QStringLiteral("lies outside its dialog");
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
        if (isScrolling(item))
            found.scrollers.append(item);
    }
    for (QQuickItem *child : item->childItems())
        collect(child, found);
}

// An opaque face drawn in the subtree that covers the rectangle (scene coordinates).
bool coveredWithin(QQuickItem *item, const QRectF &rect) {
    if (!item->isVisible() || item->opacity() < 0.9)
        return false;
    const QJSValue gradient = item->property("gradient").value<QJSValue>();
    const bool face = item->inherits("QQuickShape") ||
                      (item->inherits("QQuickRectangle") && ((!gradient.isUndefined() && !gradient.isNull()) ||
                                                             item->property("color").value<QColor>().alphaF() > 0.9));
    if (face && contains(sceneRect(item), rect))
        return true;
    for (QQuickItem *child : item->childItems())
        if (coveredWithin(child, rect))
            return true;
    return false;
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

// A vertical scroll bar whose handle is drawn: the style may keep a bar shown yet fade its
// handle out until the area is moved.
bool showsScrollHandle(QQuickItem *flickable) {
    for (QQuickItem *child : flickable->childItems()) {
        if (!child->inherits("QQuickScrollBar") || !shown(child) ||
            child->property("orientation").toInt() != Qt::Vertical)
            continue;
        if (auto *handle = child->property("contentItem").value<QQuickItem *>(); handle && shown(handle))
            return true;
    }
    return false;
}

// Every scrolling area that hides part of its content shows it with a scroll bar's handle,
// before the user touches it.
QStringList scrollCueProblems(const QList<QQuickItem *> &scrollers) {
    QStringList problems;
    for (QQuickItem *scroller : scrollers) {
        const double hidden = scroller->property("contentHeight").toDouble() - scroller->height();
        if (hidden > kTolerance && !showsScrollHandle(scroller))
            problems << describe(scroller) + QStringLiteral(": hides %1 px without a visible scroll bar").arg(hidden, 0, 'f', 0);
    }
    return problems;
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

QStringList problems(QQuickItem *root) {
    Found found;
    collect(root, found);
    QStringList problems;

    QList<QPair<QQuickItem *, QRectF>> seenTexts;
    for (QQuickItem *text : found.texts) {
        const QRectF drawn = glyphs(text);
        const QRectF visible = seen(text, drawn);
        if (visible.width() < kTolerance || visible.height() < kTolerance) {
            // Scrolled out of view is fine when a scrolling area can bring it back.
            if (!nearest(text, isScrolling) && !drawn.isEmpty())
                if (const QString where = placement(text, drawn); !where.isEmpty())
                    problems << describe(text) + QStringLiteral(": ") + where;
            continue;
        }
        const QFont font = text->property("font").value<QFont>();
        const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        const double floor = isReading(text) ? kReadingFloor : kCaptionFloor;
        if (pixelSize < floor)
            problems << describe(text) + QStringLiteral(": text of %1 px, under %2 px").arg(pixelSize).arg(floor);
        if (const QString where = placement(text, drawn); !where.isEmpty())
            problems << describe(text) + QStringLiteral(": ") + where;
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
    for (QQuickItem *dialog : found.dialogs)
        if (!contains(window, sceneRect(dialog)))
            problems << describe(dialog) + QStringLiteral(": the dialog does not fit the window");

    problems << scrollCueProblems(found.scrollers);
    return problems;
}

} // namespace LayoutCheck
