import QtQuick
import HalvoVPN

// A row of the personal information: an icon, the label above the value.
Row {
    id: row

    property string iconName: ""
    property string label: ""
    property string value: ""
    property color valueColor: AppTheme.textPrimary

    spacing: Responsive.wp(3)

    Icon {
        name: row.iconName
        color: AppTheme.textSecondary
        size: Responsive.sp(16)
        anchors.verticalCenter: parent.verticalCenter
    }
    Column {
        width: row.width - Responsive.sp(16) - row.spacing
        AppText {
            text: row.label
            color: AppTheme.textSecondary
            font.pixelSize: AppTheme.smallSize
        }
        AppText {
            width: parent.width
            text: row.value
            color: row.valueColor
            font.pixelSize: AppTheme.bodyLargeSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            elidesByDesign: true
        }
    }
}
