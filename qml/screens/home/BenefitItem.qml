import QtQuick
import HalvoVPN

// One benefit tile of the access prompts: an emoji above its label.
Rectangle {
    id: benefit

    readonly property real labelSize: Math.round(Responsive.readableSp(9))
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
            font.pixelSize: AppTheme.bodySize
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: label
            font.pixelSize: benefit.labelSize
            font.weight: Font.DemiBold
            color: AppTheme.textOnSurface
        }
    }
}
