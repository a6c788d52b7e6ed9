#pragma once

#include <QHash>
#include <QStringList>

class QQuickItem;

// What a user would find wrong in a window's picture, read from its visual tree:
// - text under its floor (10 px, 12 px for text read to act on: in dialogs, notices, buttons
//   and form fields), times the system text scale, whether it is in view or scrolled away;
// - text that keeps its size when the system text scale grows;
// - a text, button, field, link or scrolling area cut by a clip it lies in, or outside the
//   window or its dialog, that no scrolling area can bring into view whole;
// - a scrolling area (of any height, none too) that hides content without a scroll bar
//   handle drawn whole in view;
// - a dialog the screen beneath shows through;
// - two texts of one layer drawn over each other.
// Each problem names the item.
namespace LayoutCheck {

// The pixel size of every text of a window, by its place in the visual tree.
using TextSizes = QHash<QString, int>;
TextSizes textSizes(QQuickItem *root);

// The window as it is drawn at textScale; unscaled holds its texts' sizes at no text scale,
// for the texts that should have grown with it (none to compare: empty).
QStringList problems(QQuickItem *root, double textScale, const TextSizes &unscaled = {});

// The system text scales every scene is checked at: none, and a large one a user may set.
QList<double> textScales();
// The sizing takes scale as the system's text scale from now on.
void useTextScale(double scale);
}
