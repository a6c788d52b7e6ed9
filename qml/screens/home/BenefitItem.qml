import QtQuick
import HalvoVPN

// One benefit tile of the access prompts: an emoji above its label.
Rectangle {
    property string emoji: ""
    property string label: ""

    implicitHeight: column.implicitHeight + Responsive.hp(2.4)
    radius: Responsive.wp(3)
    color: AppTheme.withAlpha(AppTheme.brand, AppTheme.dark ? 0.3 : 0.1)

    Column {
        id: column
        anchors.centerIn: parent
        spacing: Responsive.hp(0.5)
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: emoji
            font.pixelSize: Responsive.sp(14)
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: label
            font.pixelSize: Responsive.readableSp(9)
            font.weight: Font.DemiBold
            color: AppTheme.textOnSurface
        }
    }
}
