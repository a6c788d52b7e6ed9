import QtQuick
import HalvoVPN

// Text as every view shows it: always plain text (outside text never renders as markup), in
// the bundled font. textStyle takes one of AppTheme's styles. Text that wraps to more than one
// line takes the reading line height; a single line keeps its own height.
Text {
    id: appText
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
    // More than one line: wider than its room (by more than the pixel a measure and a layout
    // may differ by; not while it has no width yet), or broken into lines. Measured apart from the layout: reading the text's
    // own implicit width lays it out once more unwrapped (a text so measured lost its last
    // line), and its line count would loop through the line height.
    lineHeight: wrapMode !== Text.NoWrap && width > 0
                && (natural.advanceWidth - 1 > width - leftPadding - rightPadding || text.indexOf("\n") !== -1)
                ? AppTheme.readingLineHeight : 1
    TextMetrics {
        id: natural
        font: appText.font
        text: appText.wrapMode !== Text.NoWrap ? appText.text : ""
    }
}
