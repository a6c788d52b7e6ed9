import QtQuick
import HalvoVPN

// One entry of the dashboard and the support page: a badge, a bold title with a subtitle,
// and a trailing arrow; the whole card is the button.
Rectangle {
    id: entry

    property string title: ""
    property string subtitle: ""
    property string iconName: ""
    property color badgeColor: AppTheme.brand
    signal clicked()

    // The badge and its icon grow with the text beside them.
    readonly property real badgeSize: 40 * Responsive.textScale
    readonly property real badgeIconSize: 22 * Responsive.textScale

    implicitHeight: Math.max(content.implicitHeight + Responsive.hp(3), 64 * Responsive.textScale)
    radius: Responsive.borderRadius()
    color: area.pressed ? AppTheme.withAlpha(AppTheme.glass, 0.18) : AppTheme.glassFill
    border.color: AppTheme.glassBorder
    border.width: 1

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: arrow.left
        anchors.leftMargin: Responsive.wp(4)
        anchors.rightMargin: Responsive.wp(2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Responsive.wp(4)

        Rectangle {
            width: entry.badgeSize
            height: entry.badgeSize
            radius: 12 * Responsive.textScale
            color: entry.badgeColor
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                anchors.centerIn: parent
                name: entry.iconName
                size: entry.badgeIconSize
                color: AppTheme.textOnDark
            }
        }
        Column {
            width: content.width - entry.badgeSize - content.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: Responsive.hp(0.5)
            AppText {
                width: parent.width
                text: entry.title
                color: AppTheme.textOnDark
                font.pixelSize: AppTheme.subtitleSize
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            AppText {
                width: parent.width
                text: entry.subtitle
                color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
                font.pixelSize: AppTheme.compactSize
                wrapMode: Text.WordWrap
            }
        }
    }

    Icon {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: Responsive.wp(4)
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow_forward_ios"
        size: Responsive.sp(16)
        color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: entry.clicked()
    }
}
