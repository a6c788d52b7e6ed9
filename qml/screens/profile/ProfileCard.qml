import QtQuick
import HalvoVPN

// A white card of the profile with a heading; its rows go in as children.
Rectangle {
    id: card

    property string title: ""
    property string iconName: ""
    property color tint: AppTheme.brand
    default property alias rows: rowColumn.data

    implicitHeight: content.implicitHeight + Responsive.wp(8)
    radius: Responsive.borderRadius()
    color: Qt.tint(AppTheme.surface, AppTheme.withAlpha(tint, 0.06))

    Column {
        id: content
        x: Responsive.wp(4)
        y: Responsive.wp(4)
        width: parent.width - 2 * x
        spacing: Responsive.hp(1.5)
        Row {
            id: heading
            width: parent.width
            spacing: Responsive.wp(2)
            Icon {
                id: headingIcon
                size: Responsive.sp(22)
                name: card.iconName
                color: card.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                width: heading.width - headingIcon.width - heading.spacing
                wrapMode: Text.WordWrap
                text: card.title
                color: AppTheme.textPrimary
                font.pixelSize: AppTheme.cardTitleSize
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Column {
            id: rowColumn
            width: parent.width
            spacing: Responsive.hp(1.2)
        }
    }
}
