#pragma once

#include "layoutcheck.h"

#include <QList>
#include <QRectF>

class QQuickItem;

// What is drawn over a text or under it: another text, an icon, an opaque item above it, and
// the colour it is read on.
namespace Covering {

struct SeenText {
    QQuickItem *item;
    // The part of its glyphs in view.
    QRectF visible;
};

QList<LayoutCheck::Problem> problems(QQuickItem *root, const QList<SeenText> &texts, const QList<SeenText> &icons);

} // namespace Covering
