import QtQuick
import QtQuick.Controls
import HalvoVPN

// "/profile": the signed-in account, its devices, the way to the plans and the sign-out.
Item {
    id: screen

    readonly property var auth: App.authController
    readonly property bool signedIn: auth ? auth.isLoggedIn : false
    readonly property var account: signedIn ? auth.currentUser : null
    readonly property bool active: auth ? auth.hasMembership : false
    readonly property int daysLeft: auth ? auth.membershipDaysRemaining : 0
    readonly property color tone: active ? AppTheme.success : AppTheme.caution

    ProfileRefresh { id: refresher }

    AccountBackground { anchors.fill: parent }

    ScreenTitleBar {
        id: titleBar
        width: parent.width
        title: "Profile"

        Item {
            width: refreshButton.width
            height: refreshButton.height
            IconButton {
                id: refreshButton
                objectName: "profileRefresh"
                name: "refresh"
                size: Responsive.titleIconSize()
                color: AppTheme.textOnDark
                visible: !refresher.isRefreshing
                enabled: !refresher.isRefreshing
                ToolTip.visible: hovered
                ToolTip.text: "Refresh Profile"
                onClicked: refresher.refresh()
            }
            ProgressRing {
                anchors.centerIn: parent
                visible: refresher.isRefreshing
                running: visible
                color: AppTheme.textOnDark
                size: Responsive.sp(16)
            }
        }
    }

    // Signed out.
    Column {
        objectName: "signedOutView"
        visible: !screen.signedIn
        anchors.centerIn: parent
        spacing: Responsive.hp(2)
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "person_off"
            size: Responsive.sp(40) * 1.5
            color: AppTheme.textMuted
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No user data available"
            color: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
            font.pixelSize: AppTheme.subtitleSize
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Login"
            onClicked: Views.replaceAll("/auth")
        }
    }

    // Pulled down past the top: refresh; the indicator stays until the refresh ends.
    PullRefreshIndicator {
        id: pullIndicator
        objectName: "pullIndicator"
        z: 2
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: titleBar.bottom
        anchors.topMargin: Responsive.hp(1.5)
        flickable: page
        threshold: Responsive.hp(10)
        refreshing: refresher.isRefreshing
        onRefreshRequested: refresher.refresh()
    }

    Flickable {
        id: page
        objectName: "profilePage"
        visible: screen.signedIn
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.y + column.implicitHeight + Responsive.hp(3)
        clip: true
        ScrollBar.vertical: ScrollCue {}

        Column {
            id: column
            // The content column every screen keeps to.
            x: Responsive.sideInset(4)
            // While a pulled refresh runs the content moves down below the indicator.
            y: Responsive.hp(3) + (pullIndicator.holding ? pullIndicator.height : 0)
            Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            width: parent.width - 2 * x
            spacing: Responsive.hp(2)

            // Greeting.
            EntryMotion {
                width: parent.width
                slideShare: -0.3
                duration: 600
                Column {
                    width: parent.width
                    spacing: Responsive.hp(0.5)
                    // The profile's notices show at the top, over the avatar: its room is at
                    // least the lane they take, so they leave the greeting clear.
                    Item {
                        width: parent.width
                        height: Math.max(avatar.height, Responsive.noticeLane - Responsive.hp(3) - parent.spacing)
                        Rectangle {
                            id: avatar
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: Responsive.wp(18)
                            height: width
                            radius: width / 2
                            color: AppTheme.withAlpha(AppTheme.glass, 0.15)
                            Icon {
                                anchors.centerIn: parent
                                name: "person"
                                size: parent.width * 0.6
                                color: AppTheme.textOnDark
                            }
                        }
                    }
                    AppText {
                        objectName: "greeting"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Hello, " + (screen.account ? screen.account.fullName : "") + "!"
                        color: AppTheme.textOnDark
                        font.pixelSize: AppTheme.displaySize
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "@" + (screen.account ? screen.account.userName : "")
                        color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
                        font.pixelSize: AppTheme.bodySize
                        elide: Text.ElideRight
                    }
                }
            }

            // Personal information.
            EntryMotion {
                width: parent.width
                slideShare: 0.3
                duration: 700
                delay: 200
                ProfileCard {
                    width: parent.width
                    title: "Personal Information"
                    iconName: "badge"
                    InfoRow { width: parent.width; iconName: "person"; label: "Full Name"; value: screen.account ? screen.account.fullName : "" }
                    InfoRow { width: parent.width; iconName: "alternate_email"; label: "Username"; value: screen.account ? screen.account.userName : "" }
                    InfoRow { width: parent.width; iconName: "email"; label: "Email"; value: screen.account ? screen.account.userEmail : "" }
                    InfoRow {
                        objectName: "coinsRow"
                        width: parent.width
                        visible: screen.account !== null && screen.account.rewardedCoins > 0 && AccountText.coinSystemEnabled()
                        iconName: "monetization_on"
                        label: "Rewarded Coins"
                        value: screen.account ? String(screen.account.rewardedCoins) : ""
                        valueColor: AppTheme.caution
                    }
                }
            }

            // Membership.
            EntryMotion {
                width: parent.width
                slideShare: 0.3
                duration: 700
                delay: 400
                ProfileCard {
                    objectName: "membershipCard"
                    width: parent.width
                    title: "Membership Status"
                    iconName: "workspace_premium"
                    tint: screen.tone
                    MembershipRow {
                        objectName: "planRow"
                        width: parent.width
                        label: "Current Plan"
                        value: screen.active ? AccountText.activePlanText(screen.account) : "No Membership"
                        valueColor: screen.tone
                    }
                    MembershipRow {
                        width: parent.width
                        label: "Status"
                        value: screen.active ? "Active" : "No Active Plan"
                        valueColor: screen.tone
                    }
                    MembershipRow {
                        objectName: "expiryRow"
                        visible: screen.active
                        width: parent.width
                        label: "Expires On"
                        value: screen.account ? AccountText.formatExpiryDate(screen.account.membershipExpiryDate) : ""
                        valueColor: AppTheme.textPrimary
                    }
                    MembershipRow {
                        objectName: "daysRow"
                        visible: screen.active && screen.daysLeft > 0
                        width: parent.width
                        label: "Days Remaining"
                        value: AccountText.daysRemainingText(screen.daysLeft)
                        valueColor: screen.daysLeft > 7 ? AppTheme.success : AppTheme.caution
                    }
                }
            }

            EntryMotion {
                width: parent.width
                slideShare: 0.3
                duration: 700
                delay: 600
                visible: deviceCard.active
                Loader {
                    id: deviceCard
                    objectName: "deviceCardLoader"
                    width: parent.width
                    active: screen.account !== null && AccountText.showsDeviceCard(screen.account)
                    sourceComponent: DeviceManagementCard { refreshCounter: refresher.refreshCounter }
                }
            }

            EntryMotion {
                width: parent.width
                slideShare: 0.3
                duration: 700
                delay: 800
                AppButton {
                    objectName: "upgradeButton"
                    width: parent.width
                    text: auth && auth.isMembershipExpired ? "Renew Membership" : (screen.active ? "Upgrade Plan" : "Get Premium")
                    fill: AppTheme.brand
                    onClicked: Views.push("/membership-plans")
                }
            }
            EntryMotion {
                width: parent.width
                slideShare: 0.3
                duration: 700
                delay: 1000
                AppButton {
                    objectName: "logoutButton"
                    width: parent.width
                    text: "Logout"
                    fill: AppTheme.danger
                    onClicked: Views.open("LogoutDialog", {}, { closesOnOutsideClick: true })
                }
            }
        }
    }
}
