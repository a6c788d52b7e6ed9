/*
 * Helpers that the layout check uses to read the live Qt Quick item tree. They sort items into
 * kinds by their class chain, name them for a problem report, and work out where an item and its
 * glyphs sit in scene coordinates. They also decide whether an item is shown or clipped away,
 * whether something opaque covers a rectangle, and the order in which items are painted. Every
 * geometric test goes through mapRectToScene and leaves kTolerance of slack.
 */
#include "visualtree.h"

#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace VisualTree {

// Walks the class and each of its superclasses. A type declared in a QML file has a generated
// class name such as NoticeBar_QMLTYPE_12, so it matches on the prefix, while a C++ type must
// match exactly.
bool isType(const QObject *object, const char *type) {
    const QByteArray name(type);
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QByteArray className(meta->className());
        // Matching on the name followed by a suffix marker keeps "Icon" from matching a class like
        // IconButton.
        if (className == name || className.startsWith(name + "_QMLTYPE_") || className.startsWith(name + "_QML_"))
            return true;
    }
    return false;
}

// Starts at the parent, so the item itself is never tested; returns null when no ancestor matches.
QQuickItem *nearest(QQuickItem *item, const std::function<bool(QQuickItem *)> &is) {
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (is(up))
            return up;
    return nullptr;
}

bool isDialog(QQuickItem *item) { return isType(item, "DialogBase"); }
bool isNotice(QQuickItem *item) { return isType(item, "NoticeBar"); }
// inherits() also accepts subclasses of Flickable, such as ListView and GridView.
bool isScrolling(QQuickItem *item) { return item->inherits("QQuickFlickable"); }
// Icons are glyphs of the icon font: pictures, not text.
bool isIcon(QQuickItem *item) { return isType(item, "Icon"); }
// A legal table's block draws its rich text itself, laid out as a Text lays it out.
bool isText(QQuickItem *item) { return (item->inherits("QQuickText") && !isIcon(item)) || item->inherits("LegalTableBlock"); }
bool isButton(QQuickItem *item) { return item->inherits("QQuickAbstractButton"); }
bool isControl(QQuickItem *item) {
    // A MouseArea counts as a control only while it is enabled; a disabled one takes no input.
    return isButton(item) || item->inherits("QQuickTextInput") || (item->inherits("QQuickMouseArea") && item->isEnabled());
}

// True when some ancestor, not the item itself, is a dialog, a notice, a button, an auth field or
// a consent row.
bool isReading(QQuickItem *item) {
    return nearest(item, [](QQuickItem *up) {
               return isDialog(up) || isNotice(up) || isButton(up) || isType(up, "AuthTextField") ||
                      isType(up, "AuthConsentRow");
           }) != nullptr;
}

// Empty text, or text made only of symbols or spaces such as "…", has no letter or digit and is
// not read.
bool isRead(QQuickItem *text) {
    const QString content = text->property("text").toString();
    return std::any_of(content.begin(), content.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Cuts at the first "_QML", so NoticeBar_QMLTYPE_12 becomes NoticeBar. A name that begins with
// "_QML" (cut is 0) is kept whole.
QString typeName(const QObject *object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    const int cut = name.indexOf(QLatin1String("_QML"));
    return cut > 0 ? name.left(cut) : name;
}

// For example, a QQuickText named "title" showing "Hello\nWorld" reads QQuickText "title" 'Hello
// World': its text is cut to 40 characters and its newlines become spaces.
QString describe(QQuickItem *item) {
    QString name = typeName(item);
    if (!item->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(item->objectName());
    QString text = isIcon(item) ? QString() : item->property("text").toString();
    // A link's mouse area is named by the text it lies on.
    if (text.isEmpty() && item->parentItem() && !isIcon(item->parentItem()))
        text = item->parentItem()->property("text").toString();
    if (!text.isEmpty())
        name += QStringLiteral(" '%1'").arg(text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return name;
}

// Rounded to whole pixels: QRectF(10.4, 20.6, 100.4, 30) reads "100x30 px at 10,21".
QString size(const QRectF &rect) {
    return QStringLiteral("%1x%2 px at %3,%4")
        .arg(rect.width(), 0, 'f', 0).arg(rect.height(), 0, 'f', 0).arg(rect.x(), 0, 'f', 0).arg(rect.y(), 0, 'f', 0);
}

// The product of the opacities up the chain: an item at 0.5 inside a parent at 0.4 draws at 0.2.
double opacityOf(QQuickItem *item) {
    double opacity = 1;
    for (QQuickItem *up = item; up; up = up->parentItem())
        opacity *= up->opacity();
    return opacity;
}

// Every ancestor must be visible, since one hidden ancestor hides its whole subtree; the item
// itself also needs a size and more than 1% effective opacity.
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

// Cut first to the window, whose origin is 0,0, then to each clipping ancestor; the item's own
// clip is not applied. The walk stops once nothing is left. The item must be in a window.
QRectF seen(QQuickItem *item, const QRectF &rect) {
    QRectF visible = rect & QRectF(QPointF(0, 0), item->window()->size());
    for (QQuickItem *up = item->parentItem(); up && !visible.isEmpty(); up = up->parentItem())
        if (clips(up))
            visible &= sceneRect(up);
    return visible;
}

// Places a box of contentWidth by contentHeight inside the padding, by alignment. For a width of
// 200 with 10 px of padding on each side, a centred content width of 80 gives x = 10 + (180 − 80)
// / 2 = 60. The effective alignment follows mirroring.
QRectF glyphs(QQuickItem *text) {
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    // The lines are set inside the text's padding.
    const double left = text->property("leftPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double room = text->width() - left - text->property("rightPadding").toDouble();
    const double rows = text->height() - top - text->property("bottomPadding").toDouble();
    double x = left;
    double y = top;
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    if (horizontal & Qt::AlignRight)
        x += room - width;
    else if (horizontal & Qt::AlignHCenter)
        x += (room - width) / 2;
    const int vertical = text->property("verticalAlignment").toInt();
    if (vertical & Qt::AlignBottom)
        y += rows - height;
    else if (vertical & Qt::AlignVCenter)
        y += (rows - height) / 2;
    return text->mapRectToScene(QRectF(x, y, width, height));
}

// Each edge may overshoot by kTolerance, so sub-pixel rounding does not count as spilling out.
bool contains(const QRectF &outer, const QRectF &inner) {
    return inner.left() >= outer.left() - kTolerance && inner.top() >= outer.top() - kTolerance &&
           inner.right() <= outer.right() + kTolerance && inner.bottom() <= outer.bottom() + kTolerance;
}

// Both sides must exceed the tolerance; a thin line of slack is not a box.
bool sizeable(const QRectF &rect) { return rect.width() > kTolerance && rect.height() > kTolerance; }

namespace {
// Opaque only above kOpaque alpha; a nearly solid colour still lets what lies behind show.
bool opaque(const QColor &colour) { return colour.alphaF() > kOpaque; }

// A gradient (of a rectangle or a shape's path) none of whose stops lets through what lies behind.
bool opaque(QObject *gradient) {
    // A gradient with no stops is not counted as hiding anything.
    QQmlListReference stops(gradient, "stops");
    if (!stops.isValid() || stops.count() == 0)
        return false;
    for (qsizetype i = 0; i < stops.count(); ++i)
        if (!opaque(stops.at(i)->property("color").value<QColor>()))
            return false;
    return true;
}
} // namespace

// A rectangle's gradient, when set, decides before its colour does. A shape hides what lies behind
// if any one of its paths has an opaque fill. FrostedGlass hides it only when its backdrop has a
// source. Every other item, images included, is treated as see-through.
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

// Searches the item's subtree for one opaque item whose own rectangle holds all of rect. It does
// not descend into an invisible or translucent item, since nothing inside one hides fully.
bool coveredWithin(QQuickItem *item, const QRectF &rect) {
    if (!item->isVisible() || item->opacity() < kOpaque)
        return false;
    if (hidesBehind(item) && contains(sceneRect(item), rect))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&rect](QQuickItem *child) { return coveredWithin(child, rect); });
}

namespace {
// Children of negative z are painted before their parent, the others after it; among
// siblings a higher z is painted later, and equal ones in the order they were declared.
void paint(QQuickItem *item, QHash<QQuickItem *, int> &order) {
    // A hidden or nearly transparent item and its whole subtree get no number at all.
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    QList<QQuickItem *> children = item->childItems();
    // The stable sort keeps declaration order among equal z, as the renderer does.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    auto child = children.cbegin();
    for (; child != children.cend() && (*child)->z() < 0; ++child)
        paint(*child, order);
    // The number is the count of items so far. For children A at z −1 and B at z 0, A gets 0, the
    // parent 1 and B 2.
    order.insert(item, int(order.size()));
    for (; child != children.cend(); ++child)
        paint(*child, order);
}
} // namespace

// A lower number is painted earlier. An item absent from the map is not painted.
QHash<QQuickItem *, int> paintOrder(QQuickItem *root) {
    QHash<QQuickItem *, int> order;
    paint(root, order);
    return order;
}

} // namespace VisualTree
