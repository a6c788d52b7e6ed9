import QtQuick
import HalvoVPN

// A row of the membership card: the label in two fifths, the value right-aligned in three.
// A value written on two lines (a plan's name) keeps its break in a phone-sized window; a
// wider one shows it on one line wherever the line fits.
Item {
    id: row

    property string label: ""
    property string value: ""
    property color valueColor: AppTheme.textPrimary

    readonly property string oneLine: value.replace(/\n/g, " ")

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    TextMetrics {
        id: oneLineMetrics
        font: valueText.font
        text: row.oneLine
    }

    AppText {
        id: labelText
        width: row.width * 2 / 5
        text: row.label
        color: AppTheme.textSecondary
        font.pixelSize: AppTheme.bodySize
        wrapMode: Text.WordWrap
        anchors.verticalCenter: parent.verticalCenter
    }
    AppText {
        id: valueText
        objectName: "membershipValue"
        anchors.right: parent.right
        width: row.width * 3 / 5
        horizontalAlignment: Text.AlignRight
        text: !Responsive.isMobile && oneLineMetrics.advanceWidth <= width ? row.oneLine : row.value
        color: row.valueColor
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Bold
        wrapMode: Text.WordWrap
        anchors.verticalCenter: parent.verticalCenter
    }
}
