import QtQuick
import HalvoVPN

// Text as every view shows it: always plain text (outside text never renders as markup), in
// the bundled font. textStyle takes one of AppTheme's styles. Text that wraps to more than one
// line takes the reading line height; a single line keeps its own height.
Text {
    property var textStyle: null
    // The design cuts this text with an ellipsis where it does not fit (a plan's name, a
    // server's name): the layout check lets it be cut, as long as its first words stay whole.
    property bool elidesByDesign: false

    textFormat: Text.PlainText
    font.pixelSize: textStyle ? textStyle.pixelSize : AppTheme.bodySize
    font.weight: textStyle ? textStyle.weight : Font.Normal
    font.letterSpacing: textStyle ? textStyle.letterSpacing : 0
    color: textStyle ? textStyle.color : AppTheme.textOnSurface
    lineHeightMode: Text.ProportionalHeight
    // More than one line: wider than its room, or broken into lines (read from the width and
    // the text, as the line count follows the line height).
    lineHeight: wrapMode !== Text.NoWrap && (implicitWidth > width || text.indexOf("\n") !== -1)
                ? AppTheme.readingLineHeight : 1
}
