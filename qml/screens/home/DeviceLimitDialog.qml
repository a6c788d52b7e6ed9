import QtQuick
import QtQuick.Layouts
import HalvoVPN

// "Device Limit Reached": the counts read when it opened, the account's active connections
// (fetched once per opening) and the way to the device management of the profile screen.
DialogBase {
    id: dialog
    readonly property color currentDeviceColor: "#A5D6A7"

    property int maxDevices: 1
    readonly property int devicesShownWhole: 5
    property int activeDevices: 0

    function _formatDuration(seconds) {
        const n = Math.floor(seconds)
        if (n < 60) return n + "s"
        if (n < 3600) return Math.floor(n / 60) + "m"
        if (n < 86400) return Math.floor(n / 3600) + "h"
        return Math.floor(n / 86400) + "d"
    }

    implicitWidth: Responsive.dialogWp(85)
    implicitHeight: heightFor(layout.implicitHeight + 2 * Responsive.wp(5), Responsive.dialogHp(90))
    radius: Responsive.wp(5)
    // Opaque: no text of the view beneath may read through.
    gradient: Gradient {
        GradientStop { position: 0; color: AppTheme.brand }
        GradientStop { position: 1; color: AppTheme.accent }
    }

    ActiveConnections {
        id: connections
        Component.onCompleted: load()
    }

    // The buttons stay in view; what does not fit above them scrolls.
    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: Responsive.wp(5)
        spacing: Responsive.hp(1.5)

        ScrollArea {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight

            ColumnLayout {
                id: body
                width: scroller.bodyWidth
                spacing: Responsive.hp(1.5)

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: Responsive.wp(16)
                    height: width
                    radius: width / 2
                    color: AppTheme.surface
                    Icon {
                        anchors.centerIn: parent
                        codePoint: 61707
                        size: Responsive.wp(9)
                        color: AppTheme.warning
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Device Limit Reached"
                    color: AppTheme.textOnDark
                    font.pixelSize: AppTheme.titleSize
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                AppText {
                    objectName: "deviceCountLine"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "You have " + dialog.maxDevices + " device" + (dialog.maxDevices >= 2 ? "s" : "")
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.85)
                    font.pixelSize: AppTheme.smallSize
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: box.implicitHeight + 2 * Responsive.wp(4)
                    radius: Responsive.wp(3)
                    color: AppTheme.glassFill
                    border.color: AppTheme.glassBorder
                    border.width: 1

                    ColumnLayout {
                        id: box
                        anchors.fill: parent
                        anchors.margins: Responsive.wp(4)
                        spacing: Responsive.hp(1)

                        AppText {
                            Layout.fillWidth: true
                            text: "You have reached the maximum number of devices."
                            color: AppTheme.textOnDark
                            font.pixelSize: AppTheme.smallSize
                            wrapMode: Text.WordWrap
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: "Currently Connected (" + dialog.activeDevices + "/" + dialog.maxDevices + "):"
                            color: AppTheme.textOnDark
                            font.pixelSize: AppTheme.smallSize
                            font.weight: Font.DemiBold
                            wrapMode: Text.WordWrap
                        }
                        ProgressRing {
                            objectName: "devicesLoading"
                            Layout.alignment: Qt.AlignHCenter
                            visible: connections.loading
                            running: visible
                            size: Responsive.wp(6)
                            color: AppTheme.textOnDark
                        }
                        AppText {
                            objectName: "devicesEmpty"
                            Layout.fillWidth: true
                            visible: !connections.loading && connections.devices.length === 0
                            text: "Loading devices..."
                            color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
                            font.pixelSize: AppTheme.readableFootnoteSize
                        }
                        // Only the rows in view are built; a long list scrolls inside the box.
                        ScrollArea {
                            id: rows
                            objectName: "deviceList"
                            Layout.fillWidth: true
                            // A few devices show whole, the dialog's own area scrolling over
                            // them; only a longer list scrolls inside the box.
                            Layout.preferredHeight: count <= dialog.devicesShownWhole ? contentHeight
                                                                                       : Math.min(contentHeight, Responsive.hp(30))
                            visible: !connections.loading && connections.devices.length > 0
                            interactive: contentHeight > height
                            spacing: Responsive.hp(1)
                            model: connections.loading ? [] : connections.devices
                            delegate: Rectangle {
                                required property var modelData
                                objectName: "deviceRow"
                                width: rows.bodyWidth
                                implicitHeight: row.implicitHeight + 2 * Responsive.wp(2.5)
                                radius: Responsive.wp(2)
                                color: AppTheme.withAlpha(AppTheme.glass, modelData.isCurrent ? 0.15 : 0.08)
                                border.color: AppTheme.withAlpha(AppTheme.glass, modelData.isCurrent ? 0.3 : 0.15)
                                border.width: 1

                                RowLayout {
                                    id: row
                                    anchors.fill: parent
                                    anchors.margins: Responsive.wp(2.5)
                                    spacing: Responsive.wp(2.5)
                                    Icon {
                                        name: "devices"
                                        // Grows with the name and details beside it.
                                        size: Responsive.wp(6) * Responsive.textScale
                                        color: AppTheme.textOnDark
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: Responsive.hp(0.3)
                                        RowLayout {
                                            Layout.fillWidth: true
                                            spacing: Responsive.wp(1.5)
                                            AppText {
                                                objectName: "deviceName"
                                                Layout.fillWidth: !current.visible
                                                Layout.maximumWidth: row.width - Responsive.wp(20)
                                                text: modelData.name
                                                color: AppTheme.textOnDark
                                                font.pixelSize: AppTheme.smallSize
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                            }
                                            AppText {
                                                id: current
                                                visible: modelData.isCurrent
                                                text: "(This)"
                                                color: dialog.currentDeviceColor
                                                font.pixelSize: AppTheme.readableFootnoteSize
                                            }
                                            Item { Layout.fillWidth: current.visible }
                                        }
                                        AppText {
                                            objectName: "deviceDetail"
                                            Layout.fillWidth: true
                                            text: modelData.serverName + " • " + dialog._formatDuration(modelData.durationSeconds)
                                            color: AppTheme.withAlpha(AppTheme.textOnDark, 0.6)
                                            font.pixelSize: AppTheme.readableCaptionSize
                                            elide: Text.ElideRight
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Disconnect a device to continue."
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.85)
                    font.pixelSize: AppTheme.smallSize
                    wrapMode: Text.WordWrap
                }
            }
        }
        AppButton {
            objectName: "goToProfile"
            Layout.fillWidth: true
            text: "Go to Profile"
            iconCodePoint: 62820
            fill: AppTheme.surface
            textColor: AppTheme.brand
            onClicked: {
                Views.push("/profile")
                ViewLog.line("📱 [SLIDER] Navigating to Profile for device management")
                dialog.close()
            }
        }
        AppButton {
            objectName: "cancel"
            Layout.fillWidth: true
            text: "Cancel"
            outlined: true
            fill: AppTheme.withAlpha(AppTheme.glass, 0.6)
            textColor: AppTheme.textOnDark
            onClicked: dialog.goBack()
        }
    }
}
