import QtQuick
import QtQuick.Controls
import HalvoVPN

// "/membership-plans": the purchasable plans as a grid of cards; for an active member only
// the plans of a higher tier. Buying happens on the website (the controller's upgrade).
Item {
    id: screen

    // This screen's own controller, registered while the screen lives.
    MembershipScope {}

    readonly property var membership: App.membershipController
    readonly property var auth: App.authController
    readonly property bool signedIn: auth ? auth.isLoggedIn : false
    readonly property bool active: signedIn && auth.hasMembership && !auth.isMembershipExpired
    readonly property var allPlans: membership ? membership.plans : []
    readonly property var shownPlans: {
        allPlans
        auth ? auth.currentUser : null
        return membership ? membership.plansToShow() : []
    }
    readonly property bool upgrading: membership ? membership.isUpgrading : false

    // The status card shows the account as it was when the screen was laid out.
    property bool statusShown: false
    property string statusCase: ""
    property int statusDays: 0
    property string statusPlan: ""
    property bool statusFiltered: false
    function takeStatus() {
        statusShown = signedIn
        statusCase = !signedIn ? "" : (auth.isMembershipExpired ? "expired" : (auth.hasMembership ? "active" : "none"))
        statusDays = auth ? auth.membershipDaysRemaining : 0
        statusPlan = auth ? AccountText.plansPlanName(auth.activeMembershipPlan) : ""
        statusFiltered = shownPlans.length < allPlans.length
    }
    Component.onCompleted: takeStatus()
    onWidthChanged: takeStatus()
    onHeightChanged: takeStatus()

    AccountBackground { anchors.fill: parent }

    ScreenTitleBar {
        id: titleBar
        width: parent.width
        title: "Membership Plans"
        IconButton {
            objectName: "plansRefresh"
            name: "refresh"
            size: Math.max(Responsive.sp(22), 24)
            color: "white"
            ToolTip.visible: hovered
            ToolTip.text: "Refresh Plans"
            onClicked: if (screen.membership) screen.membership.startScreenRefresh()
        }
    }

    Flickable {
        id: page
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.implicitHeight + Responsive.hp(6)
        clip: true

        Column {
            id: column
            x: Responsive.sideInset(4)
            y: Responsive.hp(3)
            width: parent.width - 2 * x
            spacing: Responsive.hp(2.5)

            // Header.
            Column {
                width: parent.width
                spacing: Responsive.hp(1)
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(Responsive.wp(14), 56)
                    height: width
                    radius: width / 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#F59E0B" }
                        GradientStop { position: 1; color: "#F97316" }
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: "workspace_premium"
                        size: parent.width * 0.55
                        color: "white"
                    }
                }
                AppText {
                    objectName: "plansTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.active ? "Upgrade Your Plan" : "Unlock Premium Features"
                    color: "white"
                    font.pixelSize: Responsive.sp(22)
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.active ? "Choose a longer plan for better value and extended benefits"
                                        : "Choose the perfect plan for your VPN needs"
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: Responsive.sp(14)
                    wrapMode: Text.WordWrap
                }
            }

            // Current status.
            Rectangle {
                objectName: "statusCard"
                visible: screen.statusShown
                readonly property color tone: screen.statusCase === "expired" ? "#EF4444" : (screen.statusCase === "active" ? "#10B981" : "#F59E0B")
                width: parent.width
                implicitHeight: statusRow.implicitHeight + Responsive.hp(3)
                radius: Responsive.borderRadius()
                color: Qt.rgba(1, 1, 1, 0.1)
                border.color: Qt.rgba(1, 1, 1, 0.2)
                Row {
                    id: statusRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: Responsive.wp(4)
                    width: parent.width - 2 * x
                    spacing: Responsive.wp(3)
                    Rectangle {
                        width: Math.max(Responsive.wp(10), 40)
                        height: width
                        radius: width / 2
                        color: Qt.rgba(parent.parent.tone.r, parent.parent.tone.g, parent.parent.tone.b, 0.2)
                        anchors.verticalCenter: parent.verticalCenter
                        Icon {
                            size: Responsive.sp(22)
                            anchors.centerIn: parent
                            name: screen.statusCase === "active" ? "verified" : (screen.statusCase === "expired" ? "error_outline" : "info_outline")
                            color: statusRow.parent.tone
                        }
                    }
                    Column {
                        width: statusRow.width - Math.max(Responsive.wp(10), 40) - statusRow.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Responsive.hp(0.3)
                        AppText {
                            objectName: "statusLine"
                            width: parent.width
                            text: screen.statusCase === "expired" ? "Membership Expired"
                                  : (screen.statusCase === "active" ? "Current Plan: " + screen.statusPlan : "No Active Plan")
                            color: "white"
                            font.pixelSize: Responsive.sp(15)
                            font.weight: Font.Bold
                            wrapMode: Text.WordWrap
                        }
                        AppText {
                            objectName: "daysLine"
                            visible: screen.statusCase === "active" && screen.statusDays > 0
                            text: screen.statusDays + " days remaining"
                            color: Qt.rgba(1, 1, 1, 0.75)
                            font.pixelSize: Responsive.sp(13)
                        }
                        AppText {
                            objectName: "filteredLine"
                            visible: screen.statusCase === "active" && screen.statusFiltered
                            text: "Showing upgrade options only"
                            color: Qt.rgba(1, 1, 1, 0.75)
                            font.pixelSize: Responsive.sp(13)
                            font.italic: true
                        }
                    }
                }
            }

            // Empty states.
            Rectangle {
                objectName: "emptyCard"
                visible: screen.shownPlans.length === 0
                width: parent.width
                implicitHeight: emptyColumn.implicitHeight + Responsive.hp(5)
                radius: Responsive.borderRadius()
                color: Qt.rgba(1, 1, 1, 0.1)
                border.color: Qt.rgba(1, 1, 1, 0.2)
                Column {
                    id: emptyColumn
                    anchors.centerIn: parent
                    width: parent.width - Responsive.wp(10)
                    spacing: Responsive.hp(1.5)
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: screen.allPlans.length === 0 ? "hourglass_empty" : "emoji_events"
                        size: Responsive.sp(40)
                        color: "white"
                    }
                    AppText {
                        objectName: "emptyTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.allPlans.length === 0 ? "No Plans Available" : "No Upgrade Options"
                        color: "white"
                        font.pixelSize: Responsive.sp(18)
                        font.weight: Font.Bold
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: screen.allPlans.length === 0 ? "Plans are being loaded. Please wait or try refreshing."
                                                           : "You already have the highest tier plan available. Consider renewing when your current plan expires."
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font.pixelSize: Responsive.sp(14)
                    }
                    AppButton {
                        objectName: "emptyRefresh"
                        visible: screen.allPlans.length === 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Refresh Plans"
                        fill: "#10B981"
                        onClicked: if (screen.membership) screen.membership.refresh()
                    }
                }
            }

            // The grid.
            Grid {
                id: grid
                objectName: "plansGrid"
                visible: screen.shownPlans.length > 0
                readonly property real windowWidth: Responsive.screenWidth
                readonly property int cardColumns: AccountText.gridColumns(windowWidth)
                readonly property real ratio: AccountText.gridAspectRatio(windowWidth)
                readonly property real cardWidth: (parent.width - (cardColumns - 1) * columnSpacing) / cardColumns
                width: parent.width
                columns: cardColumns
                columnSpacing: Responsive.wp(4)
                rowSpacing: Responsive.hp(2)

                Repeater {
                    model: screen.shownPlans
                    delegate: PlanCard {
                        width: grid.cardWidth
                        height: grid.cardWidth / grid.ratio
                        plan: modelData
                        position: index
                        current: screen.membership ? screen.membership.isCurrentPlan(modelData.id) : false
                        upgrading: screen.upgrading
                        onSelected: if (screen.membership) screen.membership.upgrade(modelData.id)
                    }
                }
            }
        }
    }
}
