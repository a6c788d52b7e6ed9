#include "shotstage.h"

// Small scenes broken on purpose, one fault each: the layout check must report it (a check
// that misses one fails). Each lies on a plain page; everything but its fault is sound.

namespace {
// The scene's QML on a dark page, text sized as the screens size theirs.
QByteArray page(const char *body) {
    return QByteArray(R"(
import QtQuick
import QtQuick.Controls
import HalvoVPN
Rectangle {
    id: page
    color: "#0F172A"
)") + body + "\n}\n";
}
} // namespace

// A card inside a scrolling area clips its list: the list's last lines are sliced, though the
// area could scroll the card itself into view.
HALVO_FAULT("text-cut-in-scrolling-area", "by the clip of QQuickRectangle \"card\"") {
    stage.load(page(R"(
    Flickable {
        anchors.fill: parent
        contentHeight: height * 2
        ScrollBar.vertical: ScrollCue {}
        Rectangle {
            objectName: "card"
            x: 20; y: 20
            width: page.width - 40
            height: Responsive.sp(14) * 1.8
            color: "white"
            clip: true
            Column {
                Repeater {
                    model: ["One device support", "Fast servers", "No logs"]
                    Text { text: modelData; font.pixelSize: Responsive.sp(14) }
                }
            }
        }
    }
)"));
}

// The dialog's scrolling area runs past the dialog's bottom edge: what lies there is drawn on
// the dimmed screen, outside the panel.
HALVO_FAULT("scrolling-area-outside-dialog", "the scrolling area lies outside its dialog") {
    stage.load(page(R"(
    DialogBase {
        id: dialog
        anchors.centerIn: parent
        width: page.width * 0.8
        height: page.height * 0.3
        Flickable {
            y: dialog.height / 2
            width: dialog.width
            height: dialog.height
            contentHeight: height
            Text { text: "Message"; font.pixelSize: Responsive.readableSp(14) }
        }
    }
)"));
}

// A scrolling area squeezed to no height: its content cannot be seen at all.
HALVO_FAULT("scrolling-area-of-no-height", "has no height") {
    stage.load(page(R"(
    Flickable {
        width: parent.width
        height: 0
        contentHeight: 300
        ScrollBar.vertical: ScrollCue {}
        Text { text: "Hidden"; color: "white"; font.pixelSize: Responsive.sp(14) }
    }
)"));
}

// The scroll bar sits at the right edge of an area wider than the window: its handle is drawn
// off screen, so nothing tells the user there is more.
HALVO_FAULT("scroll-handle-off-window", "without a visible scroll bar") {
    stage.load(page(R"(
    Flickable {
        width: page.width + 100
        height: page.height
        contentHeight: height * 3
        ScrollBar.vertical: ScrollCue {}
        Text { text: "Long content"; color: "white"; font.pixelSize: Responsive.sp(14) }
    }
)"));
}

// Small print far down a long area: out of view now, read once scrolled to.
HALVO_FAULT("small-text-out-of-view", "text of 6 px, under") {
    stage.load(page(R"(
    Flickable {
        anchors.fill: parent
        contentHeight: height * 3
        ScrollBar.vertical: ScrollCue {}
        Text { y: page.height * 2; text: "Fine print"; color: "white"; font.pixelSize: 6 }
    }
)"));
}

// Text of fixed pixels: large enough without a text scale, the same size with one.
HALVO_FAULT("text-ignoring-text-scale", "does not grow with it") {
    stage.load(page(R"(
    Text { anchors.centerIn: parent; text: "Fixed heading"; color: "white"; font.pixelSize: 30 }
)"));
}

// Small text of fixed pixels: at its floor without a text scale, under it with one.
HALVO_FAULT("small-text-ignoring-text-scale", "text of 14 px, under 17 px") {
    stage.load(page(R"(
    Text { anchors.centerIn: parent; text: "Fixed caption"; color: "white"; font.pixelSize: 14 }
)"));
}

// A dialog panel of glass that lets the screen's text read through it.
HALVO_FAULT("see-through-dialog", "the screen beneath shows through") {
    stage.load(page(R"(
    Text { anchors.centerIn: parent; text: "Screen beneath"; color: "white"; font.pixelSize: Responsive.sp(20) }
    DialogBase {
        anchors.centerIn: parent
        color: Qt.rgba(1, 1, 1, 0.3)
        Text { anchors.centerIn: parent; text: "Dialog"; font.pixelSize: Responsive.readableSp(14) }
    }
)"));
}
