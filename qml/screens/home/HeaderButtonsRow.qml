import QtQuick
import QtQuick.Controls
import HalvoVPN

// The right side of the home header: the coins pill, refresh, the user icon with its plan
// badge and crown (signed in), and the sign-in or sign-out icon.
Row {
    id: row

    property Item home: null
    // Each reads the account itself, so none sees a half-updated sign-in.
    readonly property var user: home ? home.user : undefined
    readonly property bool signedIn: user !== undefined && user !== null
    readonly property string plan: user ? user.activeMembershipPlan : ""
    readonly property var badge: home ? home._getMembershipInfo(plan) : AccountText.planBadge("")
    readonly property bool crowned: user ? home._isPremiumMember(plan) && (user.membershipStatus || "").toLowerCase() === "active"
                                         : false

    spacing: 0

    // Coins pill.
    EntryMotion {
        anchors.verticalCenter: parent.verticalCenter
        visible: FeatureFlags.enableCoinSystem
        duration: 600
        grow: true
        fromScale: 0.9
        Rectangle {
            objectName: "coinsPill"
            width: coins.implicitWidth + Responsive.wp(4)
            height: coins.implicitHeight + Responsive.hp(1.2)
            radius: height / 2
            color: AppTheme.withAlpha(AppTheme.caution, 0.15)
            border.color: AppTheme.withAlpha(AppTheme.caution, 0.4)
            border.width: 1
            Row {
                id: coins
                anchors.centerIn: parent
                spacing: Responsive.wp(1)
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    codePoint: 62021
                    size: Responsive.sp(16)
                    color: AppTheme.caution
                }
                AppText {
                    objectName: "coinsText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.user ? String(row.user.rewardedCoins) : "0"
                    color: AppTheme.caution
                    font.pixelSize: AppTheme.bodySize
                    font.weight: Font.Bold
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.home._handleCoinsClick()
            }
        }
    }
    Item { width: FeatureFlags.enableCoinSystem ? Responsive.wp(3) : 0; height: 1 }

    // Refresh.
    EntryMotion {
        anchors.verticalCenter: parent.verticalCenter
        duration: 650
        grow: true
        HeaderSquare {
            objectName: "refreshButton"
            iconName: "refresh"
            tint: AppTheme.textOnDark
            toolTip: "Refresh (F5)"
            onClicked: row.home._refreshFromButton()
        }
    }
    Item { width: Responsive.wp(6); height: 1 }

    // User icon, only while signed in.
    EntryMotion {
        anchors.verticalCenter: parent.verticalCenter
        visible: row.signedIn
        duration: 700
        grow: true
        Item {
            width: userIcon.width
            height: userIcon.height
            HeaderSquare {
                id: userIcon
                objectName: "userIcon"
                iconName: "person"
                tint: AppTheme.textOnDark
                onClicked: Views.push("/profile")
            }
            AppText {
                objectName: "crown"
                visible: row.crowned
                anchors.horizontalCenter: userIcon.horizontalCenter
                anchors.bottom: userIcon.top
                anchors.bottomMargin: -Responsive.hp(0.8)
                text: "👑"
                // A badge on the icon: it keeps the icon's scale, not the system's text scale.
                font.pixelSize: Math.round(AppTheme.smallSize / Responsive.textScale)
            }
            Rectangle {
                objectName: "planBadge"
                visible: row.signedIn && row.badge.text !== "F"
                x: -width / 3
                y: userIcon.height - height * 2 / 3
                width: Math.max(badgeText.implicitWidth + Responsive.wp(1.5), height)
                height: badgeText.implicitHeight + Responsive.hp(0.3)
                radius: height / 2
                color: row.badge.color
                AppText {
                    id: badgeText
                    objectName: "planBadgeText"
                    anchors.centerIn: parent
                    text: row.badge.text
                    color: AppTheme.textOnDark
                    // The plan read at a glance: at the reading floor.
                    font.pixelSize: AppTheme.readableCaptionSize
                    font.weight: Font.Bold
                }
            }
        }
    }
    Item { width: row.signedIn ? Responsive.wp(3) : 0; height: 1 }

    // Sign-in or sign-out.
    EntryMotion {
        anchors.verticalCenter: parent.verticalCenter
        duration: 700
        grow: true
        HeaderSquare {
            objectName: "authIcon"
            iconName: row.signedIn ? "logout" : "login"
            iconRotation: row.signedIn ? 0 : 180
            tint: row.signedIn ? AppTheme.danger : AppTheme.success
            toolTip: row.signedIn ? "Logout" : "Login"
            onClicked: row.signedIn ? row.home._showLogoutDialog() : Views.push("/auth")
        }
    }
}
