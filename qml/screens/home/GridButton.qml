import QtQuick
import HalvoVPN

// A grid cell with an icon above a word ("More").
Rectangle {
    id: button

    property int codePoint: 0
    property string text: ""
    property real iconSize: Responsive.wp(6)
    signal tapped()

    radius: Responsive.wp(2.5)
    color: AppTheme.glassFill
    border.color: AppTheme.withAlpha(AppTheme.glass, 0.1)
    border.width: 1

    Column {
        anchors.centerIn: parent
        spacing: Responsive.hp(0.4)
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            codePoint: button.codePoint
            size: button.iconSize
            color: AppTheme.textOnDark
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.text
            color: AppTheme.textOnDark
            font.pixelSize: AppTheme.miniSize
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.tapped()
    }
}
