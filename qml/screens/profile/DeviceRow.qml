import QtQuick
import HalvoVPN
import "DeviceIcons.js" as DeviceIcons

// One connected device of the device card.
Rectangle {
    id: row

    property var device: ({})
    readonly property bool current: device.isCurrent === true
    signal disconnectClicked()

    implicitHeight: content.implicitHeight + Responsive.hp(2)
    radius: Responsive.wp(2)
    color: current ? Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.05) : "white"
    border.color: current ? Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.3) : "#F3F4F6"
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
            color: "#1E3A8A"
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
                    color: "#1F2937"
                    font.pixelSize: Responsive.sp(14)
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: thisDevice
                    visible: row.current
                    width: badgeText.implicitWidth + Responsive.wp(3)
                    height: badgeText.implicitHeight + Responsive.hp(0.5)
                    radius: height / 2
                    color: "#10B981"
                    AppText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "This Device"
                        color: "white"
                        font.pixelSize: Responsive.sp(10)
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
                    color: "#6B7280"
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    width: Math.min(implicitWidth, parent.width * 0.6)
                    text: row.device.serverName
                    color: "#6B7280"
                    font.pixelSize: Responsive.sp(12)
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    name: "schedule"
                    size: Responsive.sp(16) * 0.8
                    color: "#6B7280"
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: row.device.durationText
                    color: "#6B7280"
                    font.pixelSize: Responsive.sp(12)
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
            color: "#EF4444"
            onClicked: row.disconnectClicked()
        }
    }
}
