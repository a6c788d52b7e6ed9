import QtQuick
import QtQuick.Controls
import HalvoVPN

// The full-width blue button of the account forms and dialogs: white label on blue; while busy
// it is disabled and shows a white progress ring in place of its label. A label too long for
// one line (a large text scale) breaks between its words, and the button grows to hold it.
Button {
    id: button

    property bool busy: false
    property real minimumHeight: Responsive.hp(4)
    property real fontSize: AppTheme.bodySize
    property real ringSize: Responsive.wp(4)
    property real ringStroke: Responsive.wp(0.6)
    property real elevation: Responsive.wp(1)
    property real labelPadding: Responsive.hp(1)

    readonly property color fill: AppTheme.authAccent

    // However tall the window makes its minimum and padding, the button keeps a control's
    // height, its label centred with at least half a line's room above and below it.
    readonly property real controlHeight: Math.max(Responsive.controlHeight(Math.max(minimumHeight, implicitContentHeight + 2 * labelPadding)),
                                                   implicitContentHeight + fontSize)

    enabled: !busy
    implicitHeight: controlHeight
    topPadding: Math.max(0, (controlHeight - implicitContentHeight) / 2)
    bottomPadding: topPadding
    leftPadding: Responsive.textScaled(Responsive.wp(3))
    rightPadding: leftPadding

    contentItem: Item {
        // Busy or idle, as tall as the label: the ring fits in its height.
        implicitHeight: label.implicitHeight

        AppText {
            id: label
            objectName: "buttonLabel"
            anchors.centerIn: parent
            width: button.availableWidth
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            visible: !button.busy
            text: button.text
            color: AppTheme.textOnDark
            font.pixelSize: button.fontSize
            font.weight: Font.Bold
        }
        ProgressRing {
            id: ring
            objectName: "busyRing"
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            color: AppTheme.textOnDark
            size: Math.min(button.ringSize, label.implicitHeight)
            stroke: button.ringStroke
        }
    }

    background: Item {
        implicitHeight: button.minimumHeight
        // A soft shadow under the fill stands in for the elevation.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: button.elevation
            anchors.bottomMargin: -button.elevation / 2
            radius: Responsive.wp(3)
            color: AppTheme.withAlpha(AppTheme.shadow, button.enabled ? 0.18 : 0.08)
        }
        Rectangle {
            anchors.fill: parent
            radius: Responsive.wp(3)
            color: !button.enabled ? AppTheme.withAlpha(AppTheme.authAccent, 0.6)
                                   : button.down ? Qt.darker(button.fill, 1.15) : button.fill
        }
    }
}
