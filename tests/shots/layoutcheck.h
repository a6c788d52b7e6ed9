#pragma once

#include <QStringList>

class QQuickItem;

// What a user would find wrong in a window's picture, read from its visual tree: text under
// its floor (10 px, 12 px for text read to act on: in dialogs, notices, buttons and form
// fields), a text, button, field or link outside the window or its dialog that no scrolling
// area can bring into view, a scrolling area that hides content without a visible scroll bar
// handle, and two texts of one layer drawn over each other. Each problem names the
// item.
namespace LayoutCheck {
QStringList problems(QQuickItem *root);

// The system text scales every scene is checked at: none, and a large one a user may set.
QList<double> textScales();
// The sizing takes scale as the system's text scale from now on.
void useTextScale(double scale);
}
