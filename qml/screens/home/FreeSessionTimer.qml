import QtQuick
import HalvoVPN

// The countdown of a coin-paid free session; takes no space without one.
Item {
    id: timer
    readonly property int seconds: App.vpnController ? App.vpnController.freeSessionRemainingSeconds : 0
    readonly property bool shown: App.vpnController !== null && App.vpnController.isFreeSessionActive && seconds > 0

    function _pad(n) { return n < 10 ? "0" + n : "" + n }
    readonly property string text: _pad(Math.floor(seconds / 60)) + ":" + _pad(seconds % 60) + " remaining"

    visible: shown
    implicitWidth: shown ? pill.width : 0
    implicitHeight: shown ? pill.height + Responsive.hp(1.5) : 0

    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: row.implicitWidth + Responsive.wp(8)
        height: row.implicitHeight + Responsive.hp(1.6)
        radius: height / 2
        color: AppTheme.withAlpha(AppTheme.success, 0.2)
        border.color: AppTheme.withAlpha(AppTheme.success, 0.4)
        border.width: 1
        Row {
            id: row
            anchors.centerIn: parent
            spacing: Responsive.wp(2)
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "schedule"
                size: Responsive.sp(16)
                color: AppTheme.success
            }
            AppText {
                objectName: "countdown"
                anchors.verticalCenter: parent.verticalCenter
                text: timer.text
                color: AppTheme.success
                font.pixelSize: AppTheme.subtitleSize
                font.weight: Font.DemiBold
            }
        }
    }
}
