#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QObject;
class QQuickItem;

// Reading a window's visual tree as a user sees it: what an item is, where it is drawn, what
// clips it, and in which order the items are painted.
namespace VisualTree {

// Rounding of anchored sizes; a pixel of overlap is no fault.
constexpr double kTolerance = 1.0;
// An item at least this opaque hides what lies behind it.
constexpr double kOpaque = 0.9;

bool isType(const QObject *object, const char *type);
QQuickItem *nearest(QQuickItem *item, const std::function<bool(QQuickItem *)> &is);
bool isDialog(QQuickItem *item);
bool isNotice(QQuickItem *item);
bool isScrolling(QQuickItem *item);
bool isText(QQuickItem *item);
bool isIcon(QQuickItem *item);
bool isButton(QQuickItem *item);
bool isControl(QQuickItem *item);
// Text a user reads to act on: in a dialog, a notice, a button or a form field.
bool isReading(QQuickItem *item);
// Text with a letter or a digit is read; a lone symbol (an emoji badge, a separator) is a picture.
bool isRead(QQuickItem *text);

// The item's QML type (its C++ class for a built-in one).
QString typeName(const QObject *object);
// The item's type, name and text, as a problem names it.
QString describe(QQuickItem *item);
// "WxH px at X,Y"
QString size(const QRectF &rect);

double opacityOf(QQuickItem *item);
bool shown(QQuickItem *item);
QRectF sceneRect(QQuickItem *item);
bool clips(QQuickItem *item);
// The part of the rectangle (scene coordinates) that can be seen: inside every clipping
// ancestor of the item and the window.
QRectF seen(QQuickItem *item, const QRectF &rect);
// Where a text's glyphs are drawn, in scene coordinates.
QRectF glyphs(QQuickItem *text);
bool contains(const QRectF &outer, const QRectF &inner);
// Whether the rectangle has some area beyond the rounding of sizes.
bool sizeable(const QRectF &rect);

// Whether the item itself hides what lies behind its rectangle: an opaque fill, or frosted
// glass (which shows it blurred past reading).
bool hidesBehind(QQuickItem *item);
// A face drawn in the subtree that hides what lies behind the rectangle (scene coordinates).
bool coveredWithin(QQuickItem *item, const QRectF &rect);

// Every visible item in the order it is painted (later ones are drawn above), by its place.
QHash<QQuickItem *, int> paintOrder(QQuickItem *root);

} // namespace VisualTree
