import QtQuick
import HalvoVPN
import "DeviceIcons.js" as DeviceIcons

// One connected device of the device card.
Rectangle {
    id: row
    readonly property color borderColor: "#F3F4F6"

    property var device: ({})
    readonly property bool current: device.isCurrent === true
    signal disconnectClicked()

    implicitHeight: content.implicitHeight + Responsive.hp(2)
    radius: Responsive.wp(2)
    color: current ? AppTheme.withAlpha(AppTheme.brand, 0.05) : AppTheme.surface
    border.color: current ? AppTheme.withAlpha(AppTheme.brand, 0.3) : row.borderColor
    border.width: 1
    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 300 } }

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: Responsive.wp(3)
        width: parent.width - 2 * x
        spacing: Responsive.wp(3)

        Icon {
            size: Responsive.sp(22)
            anchors.verticalCenter: parent.verticalCenter
            objectName: "platformIcon"
            name: DeviceIcons.forKind(row.device.platformIcon)
            color: AppTheme.brand
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - Responsive.sp(22) - content.spacing - (disconnect.visible ? disconnect.width + content.spacing : 0)
            spacing: Responsive.hp(0.5)
            Row {
                width: parent.width
                spacing: Responsive.wp(2)
                AppText {
                    width: Math.min(implicitWidth, parent.width - (thisDevice.visible ? thisDevice.width + parent.spacing : 0))
                    text: row.device.deviceName
                    color: AppTheme.textPrimary
                    font.pixelSize: AppTheme.bodySize
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    elidesByDesign: true
                }
                Rectangle {
                    id: thisDevice
                    visible: row.current
                    width: badgeText.implicitWidth + Responsive.wp(3)
                    height: badgeText.implicitHeight + Responsive.hp(0.5)
                    radius: height / 2
                    color: AppTheme.success
                    AppText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "This Device"
                        color: AppTheme.textOnDark
                        font.pixelSize: AppTheme.captionSize
                        font.weight: Font.Bold
                    }
                }
            }
            Row {
                width: parent.width
                spacing: Responsive.wp(1.5)
                Icon {
                    name: "dns"
                    size: Responsive.sp(16) * 0.8
                    color: AppTheme.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    width: Math.min(implicitWidth, parent.width * 0.6)
                    text: row.device.serverName
                    color: AppTheme.textSecondary
                    font.pixelSize: AppTheme.smallSize
                    elide: Text.ElideRight
                    elidesByDesign: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    name: "schedule"
                    size: Responsive.sp(16) * 0.8
                    color: AppTheme.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: row.device.durationText
                    color: AppTheme.textSecondary
                    font.pixelSize: AppTheme.smallSize
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        IconButton {
            size: Responsive.sp(22)
            id: disconnect
            objectName: "disconnectButton"
            visible: !row.current
            anchors.verticalCenter: parent.verticalCenter
            name: "link_off"
            color: AppTheme.danger
            onClicked: row.disconnectClicked()
        }
    }
}
