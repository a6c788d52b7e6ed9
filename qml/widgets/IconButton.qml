import QtQuick
import QtQuick.Controls
import HalvoVPN

// A round, borderless button showing one icon (close, back, refresh...).
AbstractButton {
    id: button
    readonly property color pressedShade: Qt.rgba(0.5, 0.5, 0.5, 0.25)

    property int codePoint: 0
    property string name: ""
    property real size: Responsive.mediumIcon()
    property color color: AppTheme.iconColor

    implicitWidth: size * 1.6
    implicitHeight: size * 1.6
    // The control sizes its content item to the whole button; the glyph sits in its middle.
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            codePoint: button.codePoint
            name: button.name
            size: button.size
            color: button.color
            opacity: button.enabled ? 1 : 0.5
        }
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? button.pressedShade : "transparent"
    }
}
