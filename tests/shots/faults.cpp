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
HALVO_FAULT("text-ignoring-text-scale", "does not grow with the system text scale") {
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

// A title wider than its box, cut with an ellipsis where nothing asks for it.
HALVO_FAULT("elided-text", "is cut with an ellipsis (shown as") {
    stage.load(page(R"(
    Text {
        anchors.centerIn: parent
        width: Responsive.sp(14) * 6
        text: "Membership Plans"
        elide: Text.ElideRight
        color: "white"
        font.pixelSize: Responsive.sp(14)
    }
)"));
}

// A name the design may cut, cut inside its only word.
HALVO_FAULT("designed-elision-inside-first-word", "is cut inside its first two words") {
    stage.load(page(R"(
    AppText {
        anchors.centerIn: parent
        width: Responsive.sp(14) * 3
        text: "Netherlands"
        elide: Text.ElideRight
        elidesByDesign: true
        color: "white"
        font.pixelSize: Responsive.sp(14)
    }
)"));
}

// A wrapping box narrower than its longest word: the word goes on over two lines.
HALVO_FAULT("word-broken-inside", "breaks a word inside") {
    stage.load(page(R"(
    Text {
        anchors.centerIn: parent
        width: Responsive.sp(14) * 3
        text: "Verification"
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: Responsive.sp(14)
    }
)"));
}

// A message that wraps in a box of one line's height runs into what lies below it.
HALVO_FAULT("text-outgrowing-its-box", "runs past its own height") {
    stage.load(page(R"(
    Text {
        anchors.centerIn: parent
        width: Responsive.sp(14) * 8
        height: Responsive.sp(14) * 1.3
        text: "Password must be at least 8 characters"
        wrapMode: Text.WordWrap
        color: "white"
        font.pixelSize: Responsive.sp(14)
    }
)"));
}

// A paragraph held to two lines loses its end without a sign.
HALVO_FAULT("paragraph-cut-by-line-limit", "loses the lines past its line limit") {
    stage.load(page(R"(
    Text {
        anchors.centerIn: parent
        width: Responsive.sp(14) * 8
        text: "Please agree to the Terms of Service and the Privacy Policy to continue"
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        color: "white"
        font.pixelSize: Responsive.sp(14)
    }
)"));
}

// A notice laid over the only button of a dialog: the user cannot press what they must.
HALVO_FAULT("notice-over-dialog-button", "'OK, Got It!': lies under a notice") {
    stage.load(page(R"(
    DialogBase {
        id: dialog
        anchors.centerIn: parent
        width: page.width * 0.8
        height: page.height * 0.4
        Button {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: "OK, Got It!"
            font.pixelSize: Responsive.readableSp(14)
        }
    }
    NoticeBar {
        anchors.bottom: dialog.bottom
        width: page.width
        notice: ({ title: "Success", text: "Your email is verified" })
    }
)"));
}

// A notice over the text a screen shows: the user cannot read it while the notice stays.
HALVO_FAULT("notice-over-screen-text", "'Connected': lies under a notice") {
    stage.load(page(R"(
    AppText { id: title; y: page.height * 0.2; x: page.width * 0.3; text: "Connected"; color: "white"; font.pixelSize: AppTheme.titleSize }
    NoticeBar {
        y: title.y - 4
        width: page.width
        notice: ({ title: "VPN Connected", text: "Please disconnect VPN first" })
    }
)"));
}

// A field whose icon and the room around it leave its text too little of it: the typed text
// shows scrolled, its start cut.
HALVO_FAULT("field-text-scrolled", "its text does not fit its field") {
    stage.load(page(R"(
    Rectangle {
        anchors.centerIn: parent
        width: page.width * 0.6
        height: Responsive.sp(16) * 3
        color: "white"
        Icon { id: icon; x: 8; anchors.verticalCenter: parent.verticalCenter; name: "mail"; size: parent.width * 0.45 }
        TextField {
            anchors.left: icon.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "mia.member@halvovpn.test"
            color: "black"
            font.pixelSize: Responsive.sp(16)
            background: null
        }
    }
)"));
}

// An opaque panel drawn over a screen's text.
HALVO_FAULT("panel-over-text", "lies under QQuickRectangle \"panel\"") {
    stage.load(page(R"(
    Text { anchors.centerIn: parent; text: "Location"; color: "white"; font.pixelSize: Responsive.sp(14) }
    Rectangle {
        objectName: "panel"
        anchors.centerIn: parent
        width: Responsive.sp(14) * 2
        height: Responsive.sp(14) * 2
        color: "#334155"
    }
)"));
}

// A label wider than its button: it runs over the padding to the button's edges.
HALVO_FAULT("label-past-button-padding", "does not fit inside its padding") {
    stage.load(page(R"(
    Button {
        anchors.centerIn: parent
        width: Responsive.sp(14) * 10
        padding: Responsive.sp(14)
        contentItem: Text { text: "Send Verification Code"; font.pixelSize: Responsive.readableSp(14) }
    }
)"));
}

// An icon of fixed pixels beside its label: the label grows with the text scale, the icon not.
HALVO_FAULT("icon-not-growing-beside-text", "the icon does not grow with its text") {
    stage.load(page(R"(
    Row {
        anchors.centerIn: parent
        Icon { codePoint: 62878; size: 16 }
        Text { text: "Close"; color: "white"; font.pixelSize: Responsive.sp(14) }
    }
)"));
}

// Text in nearly the colour of the card it lies on.
HALVO_FAULT("text-in-background-colour", "is drawn in its background's colour") {
    stage.load(page(R"(
    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: Responsive.sp(14) * 3
        color: "white"
        Text { anchors.centerIn: parent; text: "Premium"; color: "#F8FAFC"; font.pixelSize: Responsive.sp(14) }
    }
)"));
}

// A close button of 16 px: too small a target to hit.
HALVO_FAULT("small-hit-area", "its hit area is under 24 px") {
    stage.load(page(R"(
    Text { anchors.centerIn: parent; text: "Dialog"; color: "white"; font.pixelSize: Responsive.sp(14) }
    Rectangle {
        width: 16; height: 16
        color: "#334155"
        MouseArea { anchors.fill: parent }
    }
)"));
}

// A text that clips to a box of no height: none of it is drawn.
HALVO_FAULT("clipped-text-of-no-height", "is hidden by the clip of") {
    stage.load(page(R"(
    Text { y: 10; text: "Heading"; color: "white"; font.pixelSize: Responsive.sp(14) }
    Text {
        anchors.centerIn: parent
        width: parent.width / 2
        height: 0
        clip: true
        text: "Clipped away"
        color: "white"
        font.pixelSize: Responsive.sp(14)
    }
)"));
}

// QML that does not load: the scene shows nothing, which no other check would see.
HALVO_FAULT("qml-failing-to-load", "its QML fails to load") {
    stage.load("import QtQuick\nItem { notAProperty: 1 }\n");
}

// A scene that draws no text at all (a blank page).
HALVO_FAULT("scene-without-text", "shows no text") {
    stage.load(page(""));
}

// A padded message whose words fit its width only without the padding: the text wraps, yet
// draws its first line alone, and its last word is lost.
HALVO_FAULT("words-not-drawn", "draws fewer lines than its words take") {
    stage.load(page(R"(
    Text {
        id: message
        anchors.centerIn: parent
        // The line height read from the text's own implicit width: measuring lays the text out
        // once more unwrapped, and the box keeps the height of fewer lines.
        lineHeightMode: Text.ProportionalHeight
        lineHeight: implicitWidth > width ? AppTheme.readingLineHeight : 1
        width: Math.ceil(metrics.advanceWidth) + Responsive.sp(4)
        leftPadding: Responsive.sp(14)
        wrapMode: Text.Wrap
        text: "Password must be at least 8 characters"
        color: "white"
        font.pixelSize: Responsive.sp(14)
        TextMetrics { id: metrics; font: message.font; text: message.text }
    }
)"));
}

// A feature that wraps to two lines takes the reading line height after its box took its
// height: the second line runs into the next feature.
HALVO_FAULT("lines-taller-than-box", "draws its lines taller than its box") {
    stage.load(page(R"(
    Column {
        anchors.centerIn: parent
        AppText {
            width: Responsive.sp(14) * 8
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            elidesByDesign: true
            // The line height chosen from the text's own implicit width, as a view once did.
            lineHeight: implicitWidth > width ? AppTheme.readingLineHeight : 1
            text: "Unlimited VPN access"
            color: "white"
            font.pixelSize: Responsive.sp(14)
        }
        AppText { text: "All server locations"; color: "white"; font.pixelSize: Responsive.sp(14) }
    }
)"));
}
