import QtQuick
import HalvoVPN
import "DeviceIcons.js" as DeviceIcons

// The profile's device card: the account's device limit and active connections, and ending
// another device's connection. Reloads whenever refreshCounter changes.
Rectangle {
    id: card

    property int refreshCounter: 0
    property int confirmationId: 0

    implicitHeight: content.implicitHeight + Responsive.wp(8)
    radius: Responsive.borderRadius()
    color: "white"

    DeviceManagement {
        id: devices
        refreshCounter: card.refreshCounter
        Component.onCompleted: load()
        Component.onDestruction: close()
        onConfirmationRequested: function(title, text) {
            card.confirmationId = Views.open("DisconnectDeviceDialog", { title: title, text: text })
        }
    }

    Connections {
        target: Views
        function onDialogClosed(dialogId, result) {
            if (dialogId !== card.confirmationId || dialogId === 0)
                return
            card.confirmationId = 0
            devices.answerConfirmation(result === true)
        }
    }

    Column {
        id: content
        x: Responsive.wp(4)
        y: Responsive.wp(4)
        width: parent.width - 2 * x
        spacing: Responsive.hp(1.5)

        // Heading and refresh.
        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, refresh.implicitHeight)
            Row {
                id: heading
                anchors.verticalCenter: parent.verticalCenter
                spacing: Responsive.wp(2)
                Icon {
                    objectName: "headingIcon"
                    size: Responsive.sp(22)
                    name: DeviceIcons.phone
                    color: "#1E3A8A"
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: "Device Management"
                    color: "#1F2937"
                    font.pixelSize: Responsive.sp(17)
                    font.weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            IconButton {
                size: Responsive.sp(22)
                id: refresh
                objectName: "deviceRefresh"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "refresh"
                color: "#1E3A8A"
                enabled: !devices.isLoading
                onClicked: devices.load()
            }
        }

        // The limit.
        Rectangle {
            width: parent.width
            implicitHeight: limitRow.implicitHeight + Responsive.hp(2)
            radius: Responsive.wp(2)
            color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.08)
            Row {
                id: limitRow
                anchors.verticalCenter: parent.verticalCenter
                x: Responsive.wp(3)
                width: parent.width - 2 * x
                spacing: Responsive.wp(2)
                Icon {
                    name: "info_outline"
                    size: Responsive.sp(16)
                    color: "#3B82F6"
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    objectName: "limitLine"
                    width: limitRow.width - Responsive.sp(16) - limitRow.spacing
                    text: devices.limitLine
                    color: "#1E3A8A"
                    font.pixelSize: Responsive.sp(13)
                    wrapMode: Text.WordWrap
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // "Active Devices" and the count.
        Item {
            width: parent.width
            height: badge.height
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Active Devices"
                color: "#374151"
                font.pixelSize: Responsive.sp(15)
                font.weight: Font.DemiBold
            }
            Rectangle {
                id: badge
                readonly property color tone: devices.isAtLimit ? "#EF4444" : "#10B981"
                anchors.right: parent.right
                width: count.implicitWidth + Responsive.wp(5)
                height: count.implicitHeight + Responsive.hp(1)
                radius: height / 2
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
                AppText {
                    id: count
                    objectName: "deviceCount"
                    anchors.centerIn: parent
                    text: devices.devices.length + " / " + devices.maxDevices
                    color: badge.tone
                    font.pixelSize: Responsive.sp(13)
                    font.weight: Font.Bold
                }
            }
        }

        // The list.
        Item {
            width: parent.width
            height: devices.isLoading ? Responsive.hp(8) : (devices.devices.length === 0 ? empty.implicitHeight + Responsive.hp(2) : list.height)
            ProgressRing {
                anchors.centerIn: parent
                visible: devices.isLoading
                running: visible
                color: "#1E3A8A"
                size: Responsive.wp(8)
            }
            Column {
                id: empty
                anchors.centerIn: parent
                visible: !devices.isLoading && devices.devices.length === 0
                spacing: Responsive.hp(1)
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "devices_other"
                    color: "#9CA3AF"
                    size: Responsive.sp(40)
                }
                AppText {
                    text: "No active devices"
                    color: "#6B7280"
                    font.pixelSize: Responsive.sp(14)
                }
            }
            // Only the rows in view are built; a long list scrolls inside the card.
            ListView {
                id: list
                objectName: "deviceList"
                width: parent.width
                height: Math.min(contentHeight, Responsive.hp(50))
                visible: !devices.isLoading && devices.devices.length > 0
                interactive: contentHeight > height
                clip: true
                spacing: Responsive.hp(1)
                boundsBehavior: Flickable.StopAtBounds
                model: devices.devices
                delegate: DeviceRow {
                    width: list.width
                    device: modelData
                    onDisconnectClicked: devices.disconnectDevice(modelData.id, modelData.deviceName)
                }
            }
        }
    }
}
