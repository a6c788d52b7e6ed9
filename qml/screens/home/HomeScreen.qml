import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import HalvoVPN

// The screen of "/home": the account controls, the connection state, the free-session
// countdown, the connection slider, the kill-switch indicator and the network card. It
// starts nothing by itself; it shows what the controllers hold and offers a refresh.
Item {
    id: home

    // What stands still on the screen is drawn into one layer, drawn again only when something
    // in it changes; what animates without end is pinned above it (see Pin), so a frame of those
    // animations costs the window one textured quad and the small items themselves. The layer
    // is opaque (the background covers it all), so it is drawn without blending.
    layer.enabled: true
    layer.effect: GraphicsInfo.api === GraphicsInfo.Software ? null : opaqueLayer
    Component {
        id: opaqueLayer
        ShaderEffect { blending: false }
    }

    readonly property var user: App.authController ? App.authController.currentUser : undefined
    readonly property bool signedIn: user !== undefined && user !== null
    readonly property int status: App.vpnController ? App.vpnController.status : Vpn.Disconnected
    readonly property bool killSwitchOn: App.vpnController ? App.vpnController.isKillSwitchEnabled : false

    function _getMembershipInfo(plan) { return AccountText.planBadge(plan || "") }
    function _isPremiumMember(plan) { return AccountText.isPremiumPlan(plan || "") }
    function _handleCoinsClick() {
        ViewLog.line("🪙 [COINS] Coins clicked")
        if (!signedIn)
            Views.open("LoginModal", { title: "Earn Coins! 🪙",
                                       message: "Login to start earning coins by watching ads and unlock premium VPN features." })
    }
    function _refreshFromButton() {
        Views.notify({ text: "Refreshing...", background: AppTheme.withAlpha(AppTheme.brand, 0.9),
                       textColor: AppTheme.textOnDark, durationMs: 1000 })
        refresher.refresh()
    }
    function _showLogoutDialog() { Views.open("LogoutDialog") }

    HomeRefresh { id: refresher; objectName: "homeRefresh" }
    // The server tiles lie at the bottom of the window: notices show below the header.
    readonly property bool noticesAtTop: true
    // A top notice shows below the header's buttons while this screen is the one shown.
    Binding {
        target: Responsive
        property: "noticeTopClear"
        value: header.y + header.height
        when: Views.currentRoute === "/home"
    }
    OnScreen { id: onScreen }

    // Background. The glass cards show it blurred.
    readonly property GlassBackdrop glassBackdrop: backdrop
    GlassBackdrop { id: backdrop; source: background }
    Item {
        id: background
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: AppTheme.backgroundDeep }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: AppTheme.withAlpha(AppTheme.brand, 0.8) }
                GradientStop { position: 1; color: AppTheme.withAlpha(AppTheme.backgroundDeep, 0.8) }
            }
        }
        // The backdrop picture, as wide as the window and as high as its proportions make it.
        Image {
            objectName: "backgroundImage"
            width: parent.width
            source: "qrc:/assets/images/background.svg"
            sourceSize.width: width
            opacity: 0.3
        }
    }

    // The pull-down indicator, above the content while a pull refresh runs.
    PullRefreshIndicator {
        objectName: "pullIndicator"
        z: 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: Responsive.hp(2)
        flickable: page
        refreshing: refresher.isRefreshing
        onRefreshRequested: refresher.refresh()
    }

    Flickable {
        id: page
        objectName: "homeFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        // Always pullable, also when the content fits.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollCue {}

        ColumnLayout {
            id: content
            width: page.width
            spacing: 0

            // Header.
            RowLayout {
                id: header
                Layout.fillWidth: true
                Layout.leftMargin: Responsive.sideInset(5)
                Layout.rightMargin: Responsive.sideInset(5)
                Layout.topMargin: Responsive.isMobile ? Responsive.hp(2) : Responsive.hp(3)
                Layout.bottomMargin: Responsive.isMobile ? Responsive.hp(2) : Responsive.hp(3)
                spacing: 0

                // The logo; the product name stands in when the picture cannot be loaded.
                Item {
                    id: logo
                    objectName: "logo"
                    implicitWidth: logoImage.status === Image.Error ? logoName.implicitWidth : logoImage.width
                    implicitHeight: Responsive.hp(8)
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    opacity: 0
                    scale: 0.8
                    transform: Translate { id: logoSlide; x: -30 }
                    Component.onCompleted: logoIn.start()
                    ParallelAnimation {
                        id: logoIn
                        NumberAnimation { target: logo; property: "opacity"; to: 1; duration: 800 }
                        NumberAnimation { target: logo; property: "scale"; to: 1; duration: 800 }
                        NumberAnimation { target: logoSlide; property: "x"; to: 0; duration: 800 }
                    }
                    AppLogo {
                        id: logoImage
                        objectName: "logoImage"
                        height: parent.height
                        width: height
                        visible: status !== Image.Error
                    }
                    AppText {
                        id: logoName
                        objectName: "logoName"
                        visible: logoImage.status === Image.Error
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        text: "HalvoVPN"
                        textStyle: AppTheme.headingLarge
                        // A narrow window shrinks the name rather than letting the buttons cover it.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: AppTheme.bodySize
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Views.push("/dashboard")
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: Responsive.wp(2) }

                HeaderButtonsRow {
                    id: buttons
                    home: home
                }
            }

            // Body. A plain column: a layout nested in the page's layout stops following
            // its children's sizes after the first pass (the gap above the slider, the
            // countdown pushing the slider down).
            Column {
                id: body
                Layout.fillWidth: true
                Layout.leftMargin: Responsive.sideInset(5)
                Layout.rightMargin: Responsive.sideInset(5)
                spacing: 0

                // Notices show below the header, over the status card's badge: the gap above
                // the card makes the rest of the lane they take, so they leave its text clear.
                Item { width: 1; height: Math.max(Responsive.hp(2), Responsive.noticeLane - statusCard.textTop) }
                EntryMotion {
                    width: body.width
                    delay: 200
                    rise: true
                    StatusCard {
                        id: statusCard
                        objectName: "statusCard"
                        width: parent.width
                    }
                }
                FreeSessionTimer {
                    objectName: "freeSessionTimer"
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Item { width: 1; height: Responsive.hp(2) }
                // The same in every state: the slider the user has just moved stays where it
                // is as the connection comes up or goes down.
                Item {
                    objectName: "sliderGap"
                    width: 1
                    height: Responsive.hp(4)
                }
                EntryMotion {
                    anchors.horizontalCenter: parent.horizontalCenter
                    delay: 400
                    grow: true
                    ConnectionSlider { objectName: "connectionSlider" }
                }
                Item { width: 1; height: Responsive.hp(2) }

                // Kill-switch indicator: the user's setting, not whether the rules are in force.
                Row {
                    objectName: "killSwitchIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Responsive.wp(2.5)
                    // The orb's place: the orb is pinned above the screen's layer (below).
                    Item {
                        id: orbPlace
                        width: Responsive.sp(22)
                        height: width
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        objectName: "killSwitchText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: home.killSwitchOn ? "Kill Switch: ON" : "Kill Switch: OFF"
                        color: home.killSwitchOn ? AppTheme.success : AppTheme.inactive
                        font.pixelSize: AppTheme.bodySize
                        font.weight: Font.DemiBold
                    }
                }
                Item { width: 1; height: Responsive.hp(2) }
                EntryMotion {
                    width: body.width
                    delay: 600
                    rise: true
                    NetworkCard {
                        objectName: "networkCard"
                        width: parent.width
                    }
                }
                Item { width: 1; height: Responsive.hp(2) }
            }
        }
    }

    // The kill-switch orb: on, it glows and pulses without end; off, it is still.
    Pin {
        target: orbPlace
        Rectangle {
            id: orb
            objectName: "killSwitchOrb"
            anchors.centerIn: parent
            width: home.killSwitchOn ? Responsive.sp(22) : Responsive.sp(12)
            height: width
            radius: width / 2
            color: home.killSwitchOn ? AppTheme.success : AppTheme.inactive
            Rectangle {
                visible: home.killSwitchOn
                anchors.centerIn: parent
                width: parent.width * 1.5
                height: width
                radius: width / 2
                color: AppTheme.withAlpha(AppTheme.success, 0.25)
                z: -1
            }
            SequentialAnimation on scale {
                running: home.killSwitchOn && onScreen.shown
                loops: Animation.Infinite
                NumberAnimation { from: 0.8; to: 1.05; duration: 2000 }
                NumberAnimation { from: 1.05; to: 0.8; duration: 2000 }
                onRunningChanged: if (!running) orb.scale = 1
            }
        }
    }
}
