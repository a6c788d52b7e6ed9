#include "covering.h"
#include "visualtree.h"

#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

using LayoutCheck::Problem;
using namespace VisualTree;

namespace {
// Text this close to its background's colour cannot be read (the contrast of a mid grey on
// a slightly lighter one).
constexpr double kUnreadableContrast = 1.5;

// Whether one of the two lies under an opaque face of the branch drawn above it (a slider's
// knob over the track's label, a dialog's panel over the screen): only one of them can be
// seen there.
bool oneHidden(QQuickItem *a, QQuickItem *b, const QRectF &overlap) {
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

QList<Problem> overlaps(const QList<Covering::SeenText> &texts, const QList<Covering::SeenText> &icons) {
    QList<Problem> found;
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = i + 1; j < texts.size(); ++j) {
            const QRectF overlap = texts[i].visible & texts[j].visible;
            if (sizeable(overlap) && !oneHidden(texts[i].item, texts[j].item, overlap))
                found.append({describe(texts[i].item), QStringLiteral("overlaps ") + describe(texts[j].item),
                              QStringLiteral("by ") + size(overlap)});
        }
        for (const Covering::SeenText &icon : icons) {
            const QRectF overlap = texts[i].visible & icon.visible;
            if (sizeable(overlap) && !oneHidden(texts[i].item, icon.item, overlap))
                found.append({describe(texts[i].item), QStringLiteral("lies over an icon"),
                              QStringLiteral("by ") + size(overlap)});
        }
    }
    return found;
}

QQuickItem *layerOf(QQuickItem *item, bool (*is)(QQuickItem *)) { return is(item) ? item : nearest(item, is); }

// What the user presses to act on the text: its button, or a tile that takes presses with a
// mouse area of its own (a few levels up: a label in its tile's column).
QQuickItem *pressedThrough(QQuickItem *text) {
    int level = 0;
    for (QQuickItem *up = text; up && level <= 3 && !isDialog(up); up = up->parentItem(), ++level) {
        if (isButton(up))
            return up;
        const QList<QQuickItem *> children = up->childItems();
        if (up != text && std::any_of(children.begin(), children.end(), [](QQuickItem *child) {
                return child->inherits("QQuickMouseArea") && child->isEnabled() && child->isVisible();
            }))
            return up;
    }
    return nullptr;
}

// Whether the face shows the words it hides itself: a slider's knob carries the label of the
// side it covers.
bool repeats(QQuickItem *face, QQuickItem *text) {
    const QString words = text->property("text").toString();
    for (QQuickItem *child : face->childItems())
        if ((isText(child) && shown(child) && child->property("text").toString() == words) || repeats(child, text))
            return true;
    return false;
}

// A text under an opaque item drawn above it, other than a dialog over the screen beneath it
// (which it is meant to hide). A notice over text hides what the user reads or presses (a
// button or a tile is named with its label), but for the screen beneath an open dialog.
QList<Problem> covers(const QList<Covering::SeenText> &texts, const QHash<QQuickItem *, int> &order) {
    QList<QPair<QQuickItem *, QRectF>> faces;
    for (auto at = order.cbegin(); at != order.cend(); ++at)
        if (hidesBehind(at.key()) && shown(at.key()) && opacityOf(at.key()) >= kOpaque)
            faces.append({at.key(), seen(at.key(), sceneRect(at.key()))});
    // A screen beneath an open dialog takes no presses: a notice over it hides nothing to act on.
    const bool dialogOpen = std::any_of(order.keyBegin(), order.keyEnd(), [](QQuickItem *item) {
        return isDialog(item) && shown(item);
    });
    QList<Problem> found;
    for (const Covering::SeenText &text : texts) {
        const int drawnAt = order.value(text.item);
        const bool beneathDialog = dialogOpen && !nearest(text.item, isDialog);
        for (const auto &[face, faceSeen] : faces) {
            const QRectF covered = faceSeen & text.visible;
            if (order.value(face) < drawnAt || !sizeable(covered))
                continue;
            QQuickItem *dialog = layerOf(face, isDialog);
            if ((dialog && dialog != nearest(text.item, isDialog)) || repeats(face, text.item))
                continue;
            const QString share = QStringLiteral("(%1% of it hidden)")
                                      .arg(std::round(100 * covered.width() * covered.height() /
                                                      (text.visible.width() * text.visible.height())));
            QQuickItem *notice = layerOf(face, isNotice);
            if (notice && notice != nearest(text.item, isNotice)) {
                if (beneathDialog)
                    break;
                QQuickItem *pressed = pressedThrough(text.item);
                const QString named = !pressed ? describe(text.item)
                                      : pressed->property("text").toString() == text.item->property("text").toString()
                                          ? describe(pressed)
                                          : describe(pressed) + QStringLiteral(" with ") + describe(text.item);
                found.append({named, QStringLiteral("lies under a notice"), share});
            } else {
                found.append({describe(text.item), QStringLiteral("lies under ") + describe(face), share});
            }
            break;
        }
    }
    return found;
}

// The colour a rectangle or a shape fills with, or none (invalid) when it draws a picture.
QColor fill(QQuickItem *item) {
    if (item->inherits("QQuickRectangle")) {
        QColor colour = item->property("color").value<QColor>();
        if (auto *gradient = item->property("gradient").value<QJSValue>().toQObject()) {
            QQmlListReference stops(gradient, "stops");
            double r = 0, g = 0, b = 0, a = 0;
            for (qsizetype i = 0; i < stops.count(); ++i) {
                const QColor stop = stops.at(i)->property("color").value<QColor>();
                r += stop.redF(), g += stop.greenF(), b += stop.blueF(), a += stop.alphaF();
            }
            const double n = std::max<qsizetype>(1, stops.count());
            colour = QColor::fromRgbF(r / n, g / n, b / n, a / n);
        }
        colour.setAlphaF(colour.alphaF() * opacityOf(item));
        return colour;
    }
    if (item->inherits("QQuickShape")) {
        QQmlListReference paths(item, "data");
        for (qsizetype i = 0; paths.isValid() && i < paths.count(); ++i)
            if (paths.at(i)->inherits("QQuickShapePath") && !paths.at(i)->property("fillGradient").value<QObject *>()) {
                QColor colour = paths.at(i)->property("fillColor").value<QColor>();
                colour.setAlphaF(colour.alphaF() * opacityOf(item));
                return colour;
            }
    }
    return QColor();
}

// Draws a picture of its own whose colours the tree does not tell.
bool drawsPicture(QQuickItem *item) {
    return item->inherits("QQuickImage") || item->inherits("QQuickShaderEffect") ||
           item->inherits("QQuickShaderEffectSource") || item->inherits("QQuickPaintedItem") ||
           item->inherits("QQuickCanvasItem") || item->inherits("QQuickShape") || isType(item, "FrostedGlass");
}

QColor over(const QColor &top, const QColor &bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

double luminance(const QColor &colour) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text on what is painted beneath its middle: the fills there blended from the window's colour
// up; none known beneath a picture.
QList<Problem> contrasts(QQuickItem *root, const QList<Covering::SeenText> &texts, const QHash<QQuickItem *, int> &order) {
    QList<QQuickItem *> painted(order.size());
    for (auto at = order.cbegin(); at != order.cend(); ++at)
        painted[at.value()] = at.key();
    // Where each item can be seen, none for one that is not.
    QList<QRectF> seenAt(painted.size());
    for (int at = 0; at < painted.size(); ++at)
        if (shown(painted[at]))
            seenAt[at] = seen(painted[at], sceneRect(painted[at]));
    QList<Problem> found;
    for (const Covering::SeenText &text : texts) {
        const QPointF middle = text.visible.center();
        QList<QColor> fills;
        bool known = true;
        for (int at = order.value(text.item) - 1; at >= 0; --at) {
            QQuickItem *item = painted[at];
            if (!seenAt[at].contains(middle))
                continue;
            const QColor colour = fill(item);
            if (colour.isValid() && colour.alphaF() > 0.01)
                fills.prepend(colour);
            else if (!colour.isValid() && drawsPicture(item))
                known = false;
            if (!known || (colour.isValid() && colour.alphaF() > 0.99))
                break;
        }
        if (!known)
            continue;
        QColor background = root->window()->color();
        for (const QColor &colour : fills)
            background = over(colour, background);
        QColor ink = text.item->property("color").value<QColor>();
        ink.setAlphaF(ink.alphaF() * opacityOf(text.item));
        const QColor drawn = over(ink, background);
        if (contrast(drawn, background) < kUnreadableContrast)
            found.append({describe(text.item), QStringLiteral("is drawn in its background's colour"),
                          QStringLiteral("(%1 on %2)").arg(drawn.name(), background.name())});
    }
    return found;
}
} // namespace

namespace Covering {

QList<Problem> problems(QQuickItem *root, const QList<SeenText> &texts, const QList<SeenText> &icons) {
    const QHash<QQuickItem *, int> order = paintOrder(root);
    return overlaps(texts, icons) + covers(texts, order) + contrasts(root, texts, order);
}

} // namespace Covering
