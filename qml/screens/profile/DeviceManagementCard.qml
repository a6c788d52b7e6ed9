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
    color: AppTheme.surface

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
                width: parent.width - refresh.width - spacing
                spacing: Responsive.wp(2)
                Icon {
                    id: headingIcon
                    objectName: "headingIcon"
                    size: Responsive.sp(22)
                    name: DeviceIcons.phone
                    color: AppTheme.brand
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    width: heading.width - headingIcon.width - heading.spacing
                    wrapMode: Text.WordWrap
                    text: "Device Management"
                    color: AppTheme.textPrimary
                    font.pixelSize: AppTheme.cardTitleSize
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
                color: AppTheme.brand
                enabled: !devices.isLoading
                onClicked: devices.load()
            }
        }

        // The limit.
        Rectangle {
            width: parent.width
            implicitHeight: limitRow.implicitHeight + Responsive.hp(2)
            radius: Responsive.wp(2)
            color: AppTheme.withAlpha(AppTheme.accent, 0.08)
            Row {
                id: limitRow
                anchors.verticalCenter: parent.verticalCenter
                x: Responsive.wp(3)
                width: parent.width - 2 * x
                spacing: Responsive.wp(2)
                Icon {
                    name: "info_outline"
                    size: Responsive.sp(16)
                    color: AppTheme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    objectName: "limitLine"
                    width: limitRow.width - Responsive.sp(16) - limitRow.spacing
                    text: devices.limitLine
                    color: AppTheme.brand
                    font.pixelSize: AppTheme.compactSize
                    wrapMode: Text.WordWrap
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // "Active Devices" and the count.
        Item {
            width: parent.width
            height: Math.max(badge.height, activeTitle.implicitHeight)
            AppText {
                id: activeTitle
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - badge.width - Responsive.wp(2)
                wrapMode: Text.WordWrap
                text: "Active Devices"
                color: AppTheme.textBody
                font.pixelSize: AppTheme.bodyLargeSize
                font.weight: Font.DemiBold
            }
            Rectangle {
                id: badge
                readonly property color tone: devices.isAtLimit ? AppTheme.danger : AppTheme.success
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: count.implicitWidth + Responsive.wp(5)
                height: count.implicitHeight + Responsive.hp(1)
                radius: height / 2
                color: AppTheme.withAlpha(tone, 0.1)
                AppText {
                    id: count
                    objectName: "deviceCount"
                    anchors.centerIn: parent
                    text: devices.devices.length + " / " + devices.maxDevices
                    color: badge.tone
                    font.pixelSize: AppTheme.compactSize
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
                color: AppTheme.brand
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
                    color: AppTheme.textMuted
                    size: Responsive.sp(40)
                }
                AppText {
                    text: "No active devices"
                    color: AppTheme.textSecondary
                    font.pixelSize: AppTheme.bodySize
                }
            }
            // Only the rows in view are built; a long list scrolls inside the card.
            ScrollArea {
                id: list
                objectName: "deviceList"
                width: parent.width
                height: Math.min(contentHeight, Responsive.hp(50))
                visible: !devices.isLoading && devices.devices.length > 0
                interactive: contentHeight > height
                spacing: Responsive.hp(1)
                model: devices.devices
                onLight: true
                delegate: DeviceRow {
                    width: list.bodyWidth
                    device: modelData
                    onDisconnectClicked: devices.disconnectDevice(modelData.id, modelData.deviceName)
                }
            }
        }
    }
}
