#pragma once

#include "layoutcheck.h"

class QQuickItem;

// Whether a text shows all of its words whole, inside its own box.
namespace TextFit {

// Cut with an ellipsis or by its line limit, a word broken inside, lines past its height.
QList<LayoutCheck::Problem> problems(QQuickItem *text);

// A button's or field's label wider or taller than the control's box inside its padding.
QList<LayoutCheck::Problem> labelProblems(QQuickItem *control, const QList<QQuickItem *> &texts);

} // namespace TextFit
