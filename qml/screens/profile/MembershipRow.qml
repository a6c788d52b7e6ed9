import QtQuick
import HalvoVPN

// A row of the membership card: the label in two fifths, the value right-aligned in three.
Item {
    id: row

    property string label: ""
    property string value: ""
    property color valueColor: AppTheme.textPrimary

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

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
        anchors.right: parent.right
        width: row.width * 3 / 5
        horizontalAlignment: Text.AlignRight
        text: row.value
        color: row.valueColor
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Bold
        wrapMode: Text.WordWrap
        anchors.verticalCenter: parent.verticalCenter
    }
}
