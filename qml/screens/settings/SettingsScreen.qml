import QtQuick
import QtQuick.Controls
import HalvoVPN

// "/settings": the kill-switch setting with its explanation.
Item {
    id: screen
    readonly property color trackOff: Qt.rgba(0.5, 0.5, 0.5, 0.3)
    readonly property color orange: "#FF9800"

    readonly property bool connected: App.vpnController ? App.vpnController.status === Vpn.Connected : false
    readonly property bool killSwitchOn: App.vpnController ? App.vpnController.isKillSwitchEnabled : false

    AccountBackground { anchors.fill: parent }

    ScreenTitleBar {
        id: titleBar
        width: parent.width
        title: "VPN Settings"
    }

    // The switch's notices show at the bottom: while one is up the page ends above its lane, so
    // it covers no text; the cards stay where they are, and no empty band is kept without one.
    Flickable {
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Responsive.noticeShowing ? Responsive.noticeLane : 0
        width: parent.width
        contentHeight: column.implicitHeight + Responsive.hp(6)
        clip: true
        ScrollBar.vertical: ScrollCue {}

        Column {
            id: column
            x: Responsive.sideInset(4)
            y: Responsive.hp(3)
            width: parent.width - 2 * x
            spacing: Responsive.hp(2)

            // The setting card.
            Rectangle {
                width: parent.width
                implicitHeight: settingRow.implicitHeight + Responsive.hp(3)
                radius: Responsive.borderRadius()
                color: AppTheme.glassFill
                border.color: AppTheme.glassBorder

                Row {
                    id: settingRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: Responsive.wp(4)
                    width: parent.width - 2 * x
                    spacing: Responsive.wp(3)

                    Icon {
                        size: Responsive.sp(22)
                        anchors.verticalCenter: parent.verticalCenter
                        name: "security"
                        color: AppTheme.success
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: settingRow.width - Responsive.sp(22) - killSwitch.width - 2 * settingRow.spacing
                        spacing: Responsive.hp(0.5)
                        AppText {
                            text: "Kill Switch"
                            color: AppTheme.textOnDark
                            font.pixelSize: AppTheme.subtitleSize
                            font.weight: Font.Bold
                        }
                        AppText {
                            width: parent.width
                            text: "Blocks internet traffic when VPN disconnects"
                            color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
                            font.pixelSize: AppTheme.compactSize
                            wrapMode: Text.WordWrap
                        }
                    }
                    Switch {
                        id: killSwitch
                        objectName: "killSwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        checked: screen.killSwitchOn
                        // A click drops the binding: the controller's value is put back, so a
                        // refused or failed change shows as off again.
                        onToggled: {
                            if (App.vpnController)
                                App.vpnController.switchKillSwitch(checked)
                            checked = Qt.binding(function() { return screen.killSwitchOn })
                        }
                        // The switch grows with the text beside it.
                        indicator: Rectangle {
                            implicitWidth: 48 * Responsive.textScale
                            implicitHeight: 26 * Responsive.textScale
                            x: killSwitch.leftPadding
                            y: parent.height / 2 - height / 2
                            radius: height / 2
                            color: killSwitch.checked ? AppTheme.withAlpha(AppTheme.success, 0.5) : screen.trackOff
                            Rectangle {
                                readonly property real inset: 3 * Responsive.textScale
                                x: killSwitch.checked ? parent.width - width - inset : inset
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.height - 2 * inset
                                height: width
                                radius: width / 2
                                color: killSwitch.checked ? AppTheme.success : AppTheme.inactive
                            }
                        }
                    }
                }
            }

            // The notice line while connected.
            Rectangle {
                objectName: "connectedLine"
                visible: screen.connected
                width: parent.width
                implicitHeight: lineRow.implicitHeight + Responsive.hp(2.5)
                radius: Responsive.borderRadius()
                color: AppTheme.withAlpha(screen.orange, 0.15)
                border.color: AppTheme.withAlpha(screen.orange, 0.4)
                Row {
                    id: lineRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: Responsive.wp(4)
                    width: parent.width - 2 * x
                    spacing: Responsive.wp(3)
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "info"
                        color: screen.orange
                        size: Responsive.sp(16)
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: lineRow.width - Responsive.sp(16) - lineRow.spacing
                        text: "Kill Switch protects your network from leaks"
                        color: AppTheme.success
                        font.pixelSize: AppTheme.compactSize
                        wrapMode: Text.WordWrap
                    }
                }
            }

            // About the kill switch.
            Rectangle {
                width: parent.width
                implicitHeight: about.implicitHeight + Responsive.hp(3)
                radius: Responsive.borderRadius()
                color: AppTheme.withAlpha(AppTheme.glass, 0.08)
                border.color: AppTheme.withAlpha(AppTheme.glass, 0.15)
                Column {
                    id: about
                    anchors.verticalCenter: parent.verticalCenter
                    x: Responsive.wp(4)
                    width: parent.width - 2 * x
                    spacing: Responsive.hp(1)
                    Row {
                        spacing: Responsive.wp(2)
                        Icon {
                            name: "help_outline"
                            color: AppTheme.accent
                            size: Responsive.sp(16)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        AppText {
                            text: "About Kill Switch"
                            color: AppTheme.textOnDark
                            font.pixelSize: AppTheme.bodyLargeSize
                            font.weight: Font.Bold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    AppText {
                        width: parent.width
                        text: "When enabled, the Kill Switch automatically blocks all internet traffic if your VPN connection drops unexpectedly. This prevents your real IP address and data from being exposed.\n\nRecommended: Keep this ON for maximum security."
                        color: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
                        font.pixelSize: AppTheme.compactSize
                        wrapMode: Text.WordWrap
                        lineHeight: 1.2
                    }
                }
            }
        }
    }
}
