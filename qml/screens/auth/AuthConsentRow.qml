import QtQuick
import QtQuick.Controls
import HalvoVPN

// One consent row of the sign-up form: a checkbox, "I agree to the " and a link. The box
// and the plain text change the flag; the link opens its text and leaves the flag alone.
Row {
    id: row
    readonly property color labelColor: "#212121"
    readonly property real consentSize: Math.round(Responsive.readableSp(8.5))

    property bool accepted: false
    property string linkText: ""
    signal toggled(bool value)
    signal linkActivated()

    width: parent ? parent.width : 0
    spacing: 0

    CheckBox {
        id: box
        objectName: "consentBox"
        checked: row.accepted
        // A small box in a hit area a finger or a pointer finds next to the form's fields; both
        // grow with the text beside them.
        readonly property real boxSize: Responsive.textScaled(18)
        readonly property real hitSize: Responsive.textScaled(26)
        implicitWidth: hitSize
        implicitHeight: hitSize
        padding: (hitSize - boxSize) / 2
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        indicator: Rectangle {
            implicitWidth: box.boxSize
            implicitHeight: box.boxSize
            x: box.leftPadding
            y: (box.height - height) / 2
            radius: 2
            color: box.checked ? AppTheme.authAccent : AppTheme.surface
            border.color: box.checked ? AppTheme.authAccent : AppTheme.withAlpha(AppTheme.ink, 0.54)
            border.width: 2
            Icon {
                anchors.centerIn: parent
                name: "check"
                size: box.boxSize - 4
                color: AppTheme.textOnDark
                visible: box.checked
            }
        }
        // A click drops the binding to the flag: hand the value on and bind again.
        onToggled: {
            row.toggled(checked)
            checked = Qt.binding(function() { return row.accepted })
        }
    }
    // Centred on the box: a margin from the window would push the line into the next row. At a
    // large text scale the words wrap within the box (the link under the plain text).
    Flow {
        id: line
        width: row.width - box.width
        y: Math.max(0, (box.height - height) / 2)
        AppText {
            objectName: "consentText"
            width: Math.min(implicitWidth, line.width)
            wrapMode: Text.Wrap
            text: "I agree to the "
            color: row.labelColor
            font.pixelSize: row.consentSize
            MouseArea {
                anchors.fill: parent
                onClicked: row.toggled(!row.accepted)
            }
        }
        AppText {
            objectName: "consentLink"
            width: Math.min(implicitWidth, line.width)
            wrapMode: Text.Wrap
            text: row.linkText
            color: AppTheme.authAccent
            font.pixelSize: row.consentSize
            font.weight: Font.Medium
            font.underline: true
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.linkActivated()
            }
        }
    }
}
