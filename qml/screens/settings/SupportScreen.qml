import QtQuick
import QtQuick.Controls
import HalvoVPN

// "/supports": the customer-support channels, whose addresses come from the backend.
Item {
    id: screen
    readonly property color telegramColor: "#229ED9"
    readonly property color whatsappColor: "#25D366"

    SupportLinks {
        id: links
        Component.onCompleted: fetch()
        Component.onDestruction: close()
    }

    AccountBackground { anchors.fill: parent }

    ScreenTitleBar {
        id: titleBar
        width: parent.width
        title: "Support & Help"
    }

    Item {
        id: body
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        ProgressRing {
            objectName: "supportLoading"
            anchors.centerIn: parent
            visible: links.isLoading
            running: visible
            color: AppTheme.textOnDark
            size: Responsive.wp(10)
        }

        Column {
            objectName: "supportError"
            visible: !links.isLoading && links.hasError
            anchors.centerIn: parent
            width: parent.width - Responsive.wp(16)
            spacing: Responsive.hp(2)
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "cloud_off"
                size: Responsive.sp(40) * 1.5
                color: AppTheme.textMuted
            }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: links.errorMessage
                color: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
                font.pixelSize: AppTheme.bodyLargeSize
            }
            AppButton {
                objectName: "supportRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Retry"
                iconCodePoint: 58837 // refresh
                fill: AppTheme.brand
                onClicked: links.fetch()
            }
        }

        Flickable {
            visible: !links.isLoading && !links.hasError
            anchors.fill: parent
            contentHeight: channels.implicitHeight + Responsive.hp(6)
            clip: true
            ScrollBar.vertical: ScrollCue {}

            Column {
                id: channels
                x: Responsive.sideInset(4)
                y: Responsive.hp(3)
                width: parent.width - 2 * x
                spacing: Responsive.hp(2)

                Rectangle {
                    width: parent.width
                    implicitHeight: intro.implicitHeight + Responsive.hp(3)
                    radius: Responsive.borderRadius()
                    color: AppTheme.glassFill
                    border.color: AppTheme.glassBorder
                    Row {
                        id: intro
                        anchors.verticalCenter: parent.verticalCenter
                        x: Responsive.wp(4)
                        width: parent.width - 2 * x
                        spacing: Responsive.wp(3)
                        Icon {
                            size: Responsive.sp(22)
                            anchors.verticalCenter: parent.verticalCenter
                            name: "headset_mic"
                            color: AppTheme.accent
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: intro.width - Responsive.sp(22) - intro.spacing
                            text: "Our support team is ready to help you. Choose your preferred channel below."
                            color: AppTheme.textOnDark
                            font.pixelSize: AppTheme.bodySize
                            wrapMode: Text.WordWrap
                        }
                    }
                }
                MenuEntry {
                    objectName: "telegramEntry"
                    visible: links.telegramUrl !== ""
                    width: parent.width
                    title: "Telegram Customer Service"
                    subtitle: "Chat with us on Telegram"
                    iconName: "send"
                    badgeColor: screen.telegramColor
                    onClicked: links.launchUrl(links.telegramUrl)
                }
                MenuEntry {
                    objectName: "whatsappEntry"
                    visible: links.whatsappUrl !== ""
                    width: parent.width
                    title: "WhatsApp Customer Service"
                    subtitle: "Chat with us on WhatsApp"
                    iconName: "chat"
                    badgeColor: screen.whatsappColor
                    onClicked: links.launchUrl(links.whatsappUrl)
                }
            }
        }
    }
}
