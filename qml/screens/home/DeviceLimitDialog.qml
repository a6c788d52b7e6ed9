import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import HalvoVPN

// "Device Limit Reached": the counts read when it opened, the account's active connections
// (fetched once per opening) and the way to the device management of the profile screen.
DialogBase {
    id: dialog

    property int maxDevices: 1
    property int activeDevices: 0

    function _formatDuration(seconds) {
        const n = Math.floor(seconds)
        if (n < 60) return n + "s"
        if (n < 3600) return Math.floor(n / 60) + "m"
        if (n < 86400) return Math.floor(n / 3600) + "h"
        return Math.floor(n / 86400) + "d"
    }

    implicitWidth: Responsive.dialogWp(85)
    implicitHeight: Math.min(Responsive.dialogHp(90), layout.implicitHeight + 2 * Responsive.wp(5))
    radius: Responsive.wp(5)
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.97) }
        GradientStop { position: 1; color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.97) }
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

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: body
                width: parent.width
                spacing: Responsive.hp(1.5)

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: Responsive.wp(16)
                    height: width
                    radius: width / 2
                    color: "white"
                    Icon {
                        anchors.centerIn: parent
                        codePoint: 61707
                        size: Responsive.wp(9)
                        color: "#E48348"
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Device Limit Reached"
                    color: "white"
                    font.pixelSize: Responsive.sp(18)
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                AppText {
                    objectName: "deviceCountLine"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "You have " + dialog.maxDevices + " device" + (dialog.maxDevices >= 2 ? "s" : "")
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: Responsive.sp(12)
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: box.implicitHeight + 2 * Responsive.wp(4)
                    radius: Responsive.wp(3)
                    color: Qt.rgba(1, 1, 1, 0.1)
                    border.color: Qt.rgba(1, 1, 1, 0.2)
                    border.width: 1

                    ColumnLayout {
                        id: box
                        anchors.fill: parent
                        anchors.margins: Responsive.wp(4)
                        spacing: Responsive.hp(1)

                        AppText {
                            Layout.fillWidth: true
                            text: "You have reached the maximum number of devices."
                            color: "white"
                            font.pixelSize: Responsive.sp(12)
                            wrapMode: Text.WordWrap
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: "Currently Connected (" + dialog.activeDevices + "/" + dialog.maxDevices + "):"
                            color: "white"
                            font.pixelSize: Responsive.sp(12)
                            font.weight: Font.DemiBold
                            wrapMode: Text.WordWrap
                        }
                        ProgressRing {
                            objectName: "devicesLoading"
                            Layout.alignment: Qt.AlignHCenter
                            visible: connections.loading
                            running: visible
                            size: Responsive.wp(6)
                            color: "white"
                        }
                        AppText {
                            objectName: "devicesEmpty"
                            Layout.fillWidth: true
                            visible: !connections.loading && connections.devices.length === 0
                            text: "Loading devices..."
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: Responsive.readableSp(11)
                        }
                        Repeater {
                            model: connections.loading ? [] : connections.devices
                            delegate: Rectangle {
                                required property var modelData
                                objectName: "deviceRow"
                                Layout.fillWidth: true
                                implicitHeight: row.implicitHeight + 2 * Responsive.wp(2.5)
                                radius: Responsive.wp(2)
                                color: Qt.rgba(1, 1, 1, modelData.isCurrent ? 0.15 : 0.08)
                                border.color: Qt.rgba(1, 1, 1, modelData.isCurrent ? 0.3 : 0.15)
                                border.width: 1

                                RowLayout {
                                    id: row
                                    anchors.fill: parent
                                    anchors.margins: Responsive.wp(2.5)
                                    spacing: Responsive.wp(2.5)
                                    Icon {
                                        name: "devices"
                                        size: Responsive.wp(6)
                                        color: "white"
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
                                                color: "white"
                                                font.pixelSize: Responsive.sp(12)
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                            }
                                            AppText {
                                                id: current
                                                visible: modelData.isCurrent
                                                text: "(This)"
                                                color: "#A5D6A7"
                                                font.pixelSize: Responsive.readableSp(11)
                                            }
                                            Item { Layout.fillWidth: current.visible }
                                        }
                                        AppText {
                                            objectName: "deviceDetail"
                                            Layout.fillWidth: true
                                            text: modelData.serverName + " • " + dialog._formatDuration(modelData.durationSeconds)
                                            color: Qt.rgba(1, 1, 1, 0.6)
                                            font.pixelSize: Responsive.readableSp(10)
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
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: Responsive.sp(12)
                    wrapMode: Text.WordWrap
                }
            }
        }
        AppButton {
            objectName: "goToProfile"
            Layout.fillWidth: true
            text: "Go to Profile"
            iconCodePoint: 62820
            fill: "white"
            textColor: "#1E3A8A"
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
            fill: Qt.rgba(1, 1, 1, 0.6)
            textColor: "white"
            onClicked: dialog.goBack()
        }
    }
}
