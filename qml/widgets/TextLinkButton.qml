import QtQuick
import QtQuick.Controls
import HalvoVPN

// A text-only button (e.g. "Cancel", "Forgot Password?").
Button {
    id: button

    property color textColor: AppTheme.authAccent
    property real fontSize: AppTheme.bodySize
    property int fontWeight: Font.DemiBold

    flat: true
    contentItem: AppText {
        text: button.text
        color: button.textColor
        opacity: button.enabled ? 1 : 0.5
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: button.down ? AppTheme.withAlpha(button.textColor, 0.12) : "transparent"
        radius: Responsive.wp(2)
    }
}
