import QtQuick
import QtQuick.Controls
import HalvoVPN

// A filled button: a label (and an optional icon) on a rounded fill; while busy it is
// disabled and shows a small progress ring in place of its label. outlined draws the fill
// as a border instead. A disabled button fades, unless keepsColours holds (a state the
// button's own colour tells, such as the current plan's grey).
Button {
    id: button

    property color fill: AppTheme.brand
    property color textColor: AppTheme.textOnDark
    property bool outlined: false
    property bool busy: false
    property real radius: Responsive.wp(3)
    property real fontSize: AppTheme.bodySize
    property int fontWeight: Font.Bold
    property int iconCodePoint: 0
    property bool keepsColours: false
    readonly property bool faded: !enabled && !keepsColours

    enabled: !busy
    // The room beside the label grows with it at a large system text scale.
    padding: Responsive.textScaled(Responsive.wp(3))
    topPadding: Responsive.hp(1.5)
    bottomPadding: Responsive.hp(1.5)

    contentItem: Item {
        id: face
        // From the label's text on one line: the label's own width follows the button's. A busy
        // button keeps its idle size, the ring inside the label's height.
        readonly property bool hasIcon: button.iconCodePoint !== 0
        implicitWidth: (hasIcon ? icon.width + row.spacing : 0) + labelLine
        readonly property real labelLine: Math.ceil(oneLine.advanceWidth) + 1
        TextMetrics {
            id: oneLine
            font: label.font
            text: button.text
        }
        readonly property real idleHeight: Math.max(label.implicitHeight, hasIcon ? icon.height : 0)
        implicitHeight: idleHeight

        Row {
            id: row
            anchors.centerIn: parent
            visible: !button.busy
            spacing: Responsive.textScaled(Responsive.wp(2))
            Icon {
                id: icon
                visible: face.hasIcon
                codePoint: button.iconCodePoint
                size: button.fontSize * 1.3
                color: label.color
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                id: label
                objectName: "buttonLabel"
                text: button.text
                color: button.faded ? AppTheme.withAlpha(button.textColor, 0.6) : button.textColor
                font.pixelSize: button.fontSize
                font.weight: button.fontWeight
                anchors.verticalCenter: parent.verticalCenter
                // A label wider than the button (a large text scale) breaks between its words.
                width: Math.min(face.labelLine, button.availableWidth - (face.hasIcon ? icon.width + row.spacing : 0))
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        ProgressRing {
            id: ring
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            color: button.textColor
            size: Math.min(button.fontSize * 1.2, face.idleHeight)
        }
    }

    background: Rectangle {
        implicitHeight: Responsive.controlHeight(Responsive.hp(5))
        radius: button.radius
        color: button.outlined ? "transparent"
                               : (button.faded ? AppTheme.withAlpha(button.fill, 0.5)
                                               : (button.down ? Qt.darker(button.fill, 1.15) : button.fill))
        border.width: button.outlined ? Math.max(1, Responsive.wp(0.3)) : 0
        border.color: button.fill
    }
}
