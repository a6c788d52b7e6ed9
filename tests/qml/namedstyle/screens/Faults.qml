import QtQuick
import HalvoVPN

// Read as text by the named-style check, never loaded: it refuses lines 12 to 15 and lets
// the others stand.
Text {
    readonly property real ownSize: Responsive.sp(7)
    readonly property color ownColour: "#123456"
    color: "transparent"
    font.pixelSize: AppTheme.bodySize

    color: "#FFFFFF"
    font.pixelSize: 12
    font.pixelSize: Responsive.sp(14)
    property real labelSize: Responsive.readableSp(10)
}
