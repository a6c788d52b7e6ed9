import QtQuick
import QtQuick.Layouts
import HalvoVPN

// The not-enough-coins prompt: the balance against the coins a free session needs, and
// buttons that close it and run what its opener gave (actions.watchAd(), actions.upgrade()).
DialogBase {
    id: modal

    property int currentCoins: 0
    property int requiredCoins: 0
    property bool adsBasedAccess: true
    property bool rewardedAds: false
    property var actions: null

    implicitWidth: Responsive.dialogWp(88)
    implicitHeight: body.implicitHeight + 2 * Responsive.wp(6)
    radius: Responsive.wp(5)
    color: "transparent"

    // The frosted panel: the window behind it blurred and dimmed, under white at 0.1 with a
    // white border at 0.2, clipped to the panel's corners.
    FrostedGlass {
        anchors.fill: parent
        radius: modal.radius

        Rectangle {
            anchors.fill: parent
            radius: modal.radius
            color: AppTheme.glassFill
            border.color: AppTheme.glassBorder
            border.width: 1
        }

        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Responsive.wp(6)
            spacing: Responsive.hp(1.5)

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: Responsive.wp(16)
                height: width
                radius: Responsive.wp(4)
                color: AppTheme.caution
                Icon {
                    anchors.centerIn: parent
                    codePoint: 62021
                    size: Responsive.wp(9)
                    color: AppTheme.textOnDark
                }
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Not Enough Coins"
                color: AppTheme.textOnDark
                font.pixelSize: AppTheme.headingSize
                font.weight: Font.Bold
            }
            AppText {
                objectName: "coinsMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: modal.adsBasedAccess
                      ? "You need at least " + modal.requiredCoins + " coins to get 10-minute free VPN access"
                      : "Free VPN access is currently disabled. Please upgrade to premium for unlimited access."
                color: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
                font.pixelSize: AppTheme.smallSize
                wrapMode: Text.WordWrap
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: balance.implicitHeight + Responsive.hp(2)
                radius: Responsive.wp(3)
                color: AppTheme.withAlpha(AppTheme.caution, 0.2)
                border.color: AppTheme.withAlpha(AppTheme.caution, 0.5)
                border.width: 1
                Row {
                    id: balance
                    anchors.centerIn: parent
                    spacing: Responsive.wp(2)
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        codePoint: 62021
                        size: Responsive.sp(16)
                        color: AppTheme.caution
                    }
                    AppText {
                        objectName: "coinsBalance"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "You have: " + modal.currentCoins + " | Need: " + modal.requiredCoins
                        color: AppTheme.caution
                        font.pixelSize: AppTheme.smallSize
                        font.weight: Font.DemiBold
                    }
                }
            }
            AppButton {
                objectName: "watchAdButton"
                Layout.fillWidth: true
                enabled: modal.rewardedAds
                text: modal.rewardedAds ? "Watch Ad (+30 coins)" : "Ads Disabled"
                iconCodePoint: modal.rewardedAds ? 62551 : 62878
                fill: modal.rewardedAds ? AppTheme.caution : AppTheme.neutral
                fontSize: AppTheme.compactSize
                onClicked: {
                    const actions = modal.actions
                    modal.close()
                    if (actions)
                        actions.watchAd()
                }
            }
            AppButton {
                objectName: "upgradeButton"
                Layout.fillWidth: true
                text: "Upgrade to Premium"
                iconCodePoint: 62057
                fill: AppTheme.brand
                fontSize: AppTheme.compactSize
                onClicked: {
                    const actions = modal.actions
                    modal.close()
                    if (actions)
                        actions.upgrade()
                }
            }
            TextLinkButton {
                objectName: "cancelButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Cancel"
                textColor: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
                onClicked: modal.goBack()
            }
        }
    }
}
