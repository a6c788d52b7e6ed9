import QtQuick
import QtQuick.Controls
import HalvoVPN

// "/membership-plans": the purchasable plans as a grid of cards; for an active member only
// the plans of a higher tier. Buying happens on the website (the controller's upgrade).
Item {
    id: screen
    readonly property color orangeEnd: "#F97316"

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

    // The usual plan names, at the smallest size a card's name takes.
    FontMetrics {
        id: planNameMetrics
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Bold
    }
    readonly property real longestPlanName: {
        planNameMetrics.font
        return Math.ceil(Math.max.apply(null, AccountText.plansPlanNames().map(function(name) {
            return planNameMetrics.advanceWidth(name)
        })))
    }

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
            size: Responsive.titleIconSize()
            color: AppTheme.textOnDark
            ToolTip.visible: hovered
            ToolTip.text: "Refresh Plans"
            onClicked: if (screen.membership) screen.membership.startScreenRefresh()
        }
    }

    // The header, the status card and the grid enter with a fade and a slide of 0.3 of their
    // height: the header from above at once over 600 ms, the card from below after 200 ms
    // over 700 ms, the grid from below after 400 ms over 800 ms.
    property real headerEntry: 0
    property real statusEntry: 0
    property real gridEntry: 0
    // Cards built after the entry (scrolled into view) show at once.
    property bool entered: false
    ParallelAnimation {
        running: true
        NumberAnimation { target: screen; property: "headerEntry"; to: 1; duration: 600; easing.type: Easing.OutCubic }
        SequentialAnimation {
            PauseAnimation { duration: 200 }
            NumberAnimation { target: screen; property: "statusEntry"; to: 1; duration: 700; easing.type: Easing.OutCubic }
        }
        SequentialAnimation {
            PauseAnimation { duration: 400 }
            NumberAnimation { target: screen; property: "gridEntry"; to: 1; duration: 800; easing.type: Easing.OutCubic }
        }
        onFinished: screen.entered = true
    }

    onShownPlansChanged: ViewLog.line("🔍 [MEMBERSHIP] Building plans grid with " + shownPlans.length + " plans")

    // One scrolling view: the header, the status card and the empty states above the grid,
    // whose rows of cards are built only while in view.
    ListView {
        id: page
        objectName: "plansGrid"
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollCue {}

        // The header and the status card keep to the content column; the grid spans the
        // window, its columns taken from the window's width, with a margin and a gap between
        // columns of 4% of that width.
        readonly property real inset: Responsive.sideInset(4)
        readonly property real innerWidth: width - 2 * inset
        readonly property real gap: Responsive.screenWidth / 100 * 4
        // A row holds fewer cards than the window's width gives where a card could not show
        // the plans' usual names whole (at a large text scale), even at the smallest size a
        // name takes.
        readonly property int cardColumns: {
            for (let columns = AccountText.gridColumns(Responsive.screenWidth); columns > 1; --columns)
                if (cardWidthFor(columns) - 2 * cardInset >= screen.longestPlanName)
                    return columns
            return 1
        }
        function cardWidthFor(columns) { return (width - 2 * gap - (columns - 1) * gap) / columns }
        readonly property real cardWidth: cardWidthFor(cardColumns)
        readonly property real cardInset: Responsive.wp(3)
        spacing: Responsive.hp(2)

        model: Math.ceil(screen.shownPlans.length / cardColumns)
        delegate: Item {
            id: planRow
            required property int index
            readonly property var plans: screen.shownPlans.slice(index * page.cardColumns, (index + 1) * page.cardColumns)
            width: page.width
            height: cards.height
            opacity: screen.gridEntry
            transform: Translate { y: (1 - screen.gridEntry) * 0.3 * Math.min(page.contentHeight, page.height) }

            Row {
                id: cards
                x: page.gap
                spacing: page.gap
                // The cards of a row share the height of its tallest content, at any text scale.
                readonly property real cardHeight: {
                    let tallest = 0
                    for (let i = 0; i < rowCards.count; ++i) {
                        const item = rowCards.itemAt(i)
                        if (item)
                            tallest = Math.max(tallest, item.implicitHeight)
                    }
                    return tallest
                }
                Repeater {
                    id: rowCards
                    model: planRow.plans
                    delegate: PlanCard {
                        required property var modelData
                        required property int index
                        width: page.cardWidth
                        height: cards.cardHeight
                        inset: page.cardInset
                        plan: modelData
                        position: planRow.index * page.cardColumns + index
                        animated: !screen.entered
                        current: screen.membership ? screen.membership.isCurrentPlan(modelData.id) : false
                        upgrading: screen.upgrading
                        onSelected: if (screen.membership) screen.membership.upgrade(modelData.id)
                    }
                }
            }
        }

        header: Column {
            x: page.inset
            width: page.innerWidth
            topPadding: Responsive.hp(3)
            bottomPadding: screen.shownPlans.length > 0 ? Responsive.hp(2.5) : 0
            spacing: Responsive.hp(2.5)

        // Header: from above.
        Column {
            width: parent.width
            spacing: Responsive.hp(1)
            opacity: screen.headerEntry
            transform: Translate { y: -(1 - screen.headerEntry) * 0.3 * height }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(Responsive.wp(14), 56)
                height: width
                radius: width / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppTheme.caution }
                    GradientStop { position: 1; color: screen.orangeEnd }
                }
                Icon {
                    anchors.centerIn: parent
                    name: "workspace_premium"
                    size: parent.width * 0.55
                    color: AppTheme.textOnDark
                }
            }
            AppText {
                objectName: "plansTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.active ? "Upgrade Your Plan" : "Unlock Premium Features"
                color: AppTheme.textOnDark
                font.pixelSize: AppTheme.displaySize
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.active ? "Choose a longer plan for better value and extended benefits"
                                    : "Choose the perfect plan for your VPN needs"
                color: AppTheme.withAlpha(AppTheme.textOnDark, 0.75)
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.WordWrap
            }
        }

        // Current status.
        Rectangle {
            objectName: "statusCard"
            visible: screen.statusShown
            opacity: screen.statusEntry
            transform: Translate { y: (1 - screen.statusEntry) * 0.3 * height }
            readonly property color tone: screen.statusCase === "expired" ? AppTheme.danger : (screen.statusCase === "active" ? AppTheme.success : AppTheme.caution)
            width: parent.width
            implicitHeight: statusRow.implicitHeight + Responsive.hp(3)
            radius: Responsive.borderRadius()
            color: AppTheme.glassFill
            border.color: AppTheme.glassBorder
            Row {
                id: statusRow
                anchors.verticalCenter: parent.verticalCenter
                x: Responsive.wp(4)
                width: parent.width - 2 * x
                spacing: Responsive.wp(3)
                Rectangle {
                    id: statusBackdrop
                    // Grows with the lines beside it, as the icon it holds.
                    width: Math.max(Responsive.wp(10), 40) * Responsive.textScale
                    height: width
                    radius: width / 2
                    color: AppTheme.withAlpha(parent.parent.tone, 0.2)
                    anchors.verticalCenter: parent.verticalCenter
                    Icon {
                        size: Responsive.sp(22)
                        anchors.centerIn: parent
                        name: screen.statusCase === "active" ? "verified" : (screen.statusCase === "expired" ? "error_outline" : "info_outline")
                        color: statusRow.parent.tone
                    }
                }
                Column {
                    width: statusRow.width - statusBackdrop.width - statusRow.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Responsive.hp(0.3)
                    AppText {
                        objectName: "statusLine"
                        width: parent.width
                        text: screen.statusCase === "expired" ? "Membership Expired"
                              : (screen.statusCase === "active" ? "Current Plan: " + screen.statusPlan : "No Active Plan")
                        color: AppTheme.textOnDark
                        font.pixelSize: AppTheme.bodyLargeSize
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                    AppText {
                        objectName: "daysLine"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        visible: screen.statusCase === "active" && screen.statusDays > 0
                        text: screen.statusDays + " days remaining"
                        color: AppTheme.withAlpha(AppTheme.textOnDark, 0.75)
                        font.pixelSize: AppTheme.compactSize
                    }
                    AppText {
                        objectName: "filteredLine"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        visible: screen.statusCase === "active" && screen.statusFiltered
                        text: "Showing upgrade options only"
                        color: AppTheme.withAlpha(AppTheme.textOnDark, 0.75)
                        font.pixelSize: AppTheme.compactSize
                        font.italic: true
                    }
                }
            }
        }

        // Empty states.
        Rectangle {
            objectName: "emptyCard"
            visible: screen.shownPlans.length === 0
            opacity: screen.gridEntry
            transform: Translate { y: (1 - screen.gridEntry) * 0.3 * height }
            width: parent.width
            implicitHeight: emptyColumn.implicitHeight + Responsive.hp(5)
            radius: Responsive.borderRadius()
            color: AppTheme.glassFill
            border.color: AppTheme.glassBorder
            Column {
                id: emptyColumn
                anchors.centerIn: parent
                width: parent.width - Responsive.wp(10)
                spacing: Responsive.hp(1.5)
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: screen.allPlans.length === 0 ? "hourglass_empty" : "emoji_events"
                    size: Responsive.sp(40)
                    color: AppTheme.textOnDark
                }
                AppText {
                    objectName: "emptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.allPlans.length === 0 ? "No Plans Available" : "No Upgrade Options"
                    color: AppTheme.textOnDark
                    font.pixelSize: AppTheme.titleSize
                    font.weight: Font.Bold
                }
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.allPlans.length === 0 ? "Plans are being loaded. Please wait or try refreshing."
                                                       : "You already have the highest tier plan available. Consider renewing when your current plan expires."
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.75)
                    font.pixelSize: AppTheme.bodySize
                }
                AppButton {
                    objectName: "emptyRefresh"
                    visible: screen.allPlans.length === 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Refresh Plans"
                    fill: AppTheme.success
                    onClicked: if (screen.membership) screen.membership.refresh()
                }
            }
        }

        }

        footer: Item { width: 1; height: Responsive.hp(6) }

        // The header grows as the account and the plans arrive: the view stays at its top
        // until the user scrolls.
        property bool scrolledByUser: false
        onMovementStarted: scrolledByUser = true
        function keepAtTop() { if (!scrolledByUser) positionViewAtBeginning() }
        onCountChanged: keepAtTop()
        Connections {
            target: page.headerItem
            function onHeightChanged() { page.keepAtTop() }
        }
        Component.onCompleted: keepAtTop()
    }
}
