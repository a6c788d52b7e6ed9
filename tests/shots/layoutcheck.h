#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QQuickItem;

// What a user would find wrong in a window's picture, read from its visual tree:
// - text under its floor (10 px, 12 px for text read to act on: in dialogs, notices, buttons
//   and form fields), times the system text scale, whether it is in view or scrolled away;
// - text that keeps its size when the system text scale grows, and an icon that keeps its
//   size beside text that grows;
// - text cut with an ellipsis or by its line limit (a text the design cuts keeps its first
//   two words whole), a word broken inside, lines that run past the text's own height, and
//   lines drawn otherwise than its words take (some lost, or taller than its box);
// - a text, button, field, link or scrolling area cut by a clip it lies in, or outside the
//   window or its dialog, that no scrolling area can bring into view whole;
// - a scrolling area (of any height, none too) that hides content without a scroll bar
//   handle drawn whole in view;
// - a dialog the screen beneath shows through;
// - two texts drawn over each other, text over an icon, text under an opaque item drawn
//   above it (under a notice too, but for the screen beneath an open dialog);
// - a field whose text does not fit the room its icons leave it, and shows scrolled;
// - a label wider than its control's box inside its padding, a hit area under 24 px;
// - text in (nearly) its background's colour;
// - a scene that shows no text.
// Each problem names the item.
namespace LayoutCheck {

struct Problem {
    // The item, as the check names it (its type, name and text).
    QString item;
    // What is wrong with it, in words that stay the same when the layout moves by a pixel.
    QString kind;
    // The measures: sizes, places, the text as shown.
    QString detail;

    QString sentence() const;
};

// The pixel size of every text and icon of a window, by its place in the visual tree.
using TextSizes = QHash<QString, int>;
TextSizes textSizes(QQuickItem *root);

// The window as it is drawn at textScale; unscaled holds its texts' sizes at no text scale,
// for the texts that should have grown with it (none to compare: empty).
QList<Problem> problems(QQuickItem *root, double textScale, const TextSizes &unscaled = {});

// The system text scales every scene is checked at: none, and a large one a user may set.
QList<double> textScales();
// The sizing takes scale as the system's text scale from now on.
void useTextScale(double scale);
}
