import QtQuick
import QtQuick.Controls
import HalvoVPN

// A small tinted square holding one icon, with an optional tooltip.
AbstractButton {
    id: button

    property string iconName: ""
    property real iconRotation: 0
    property color tint: AppTheme.textOnDark
    property string toolTip: ""

    implicitWidth: Responsive.wp(10)
    implicitHeight: Responsive.wp(10)
    hoverEnabled: true

    ToolTip.visible: toolTip !== "" && hovered
    ToolTip.text: toolTip

    background: Rectangle {
        radius: Responsive.wp(2.5)
        color: AppTheme.withAlpha(button.tint, button.down ? 0.25 : 0.15)
        border.color: AppTheme.withAlpha(button.tint, 0.3)
        border.width: 1
    }
    // The control sizes its content item to the whole square; the glyph sits in its middle.
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            size: Responsive.wp(5.5)
            color: button.tint
            rotation: button.iconRotation
        }
    }
}
