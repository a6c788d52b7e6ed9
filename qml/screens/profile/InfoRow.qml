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
            objectName: "infoValue"
            width: parent.width
            text: row.value
            color: row.valueColor
            font.pixelSize: AppTheme.bodyLargeSize
            font.weight: Font.DemiBold
            // A value a little too long for the row (an e-mail address at a large text
            // scale) takes a smaller size, down to the body size, before it is cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: AppTheme.bodySize
            elide: Text.ElideRight
            elidesByDesign: true
        }
    }
}
