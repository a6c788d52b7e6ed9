import QtQuick
import HalvoVPN

// A glyph of the bundled Material icon font: by the code point the screens are written
// against (through the one table in Icons), or by a Material icon name such as "refresh".
Text {
    property int codePoint: 0
    property string name: ""
    property real size: Responsive.mediumIcon()

    text: codePoint !== 0 ? Icons.glyph(codePoint) : name
    textFormat: Text.PlainText
    font.family: Icons.fontFamily
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: AppTheme.textOnDark
}
