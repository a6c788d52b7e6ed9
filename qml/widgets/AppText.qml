import QtQuick
import HalvoVPN

// Text as every view shows it: always plain text (outside text never renders as markup), in
// the bundled font. textStyle takes one of AppTheme's styles.
Text {
    property var textStyle: null

    textFormat: Text.PlainText
    font.pixelSize: textStyle ? textStyle.pixelSize : AppTheme.bodySize
    font.weight: textStyle ? textStyle.weight : Font.Normal
    font.letterSpacing: textStyle ? textStyle.letterSpacing : 0
    color: textStyle ? textStyle.color : AppTheme.textOnSurface
}
