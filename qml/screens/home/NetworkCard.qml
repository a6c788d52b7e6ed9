import QtQuick
import QtQuick.Layouts
import HalvoVPN

// The machine's public address, country and city with a flag, and the "SERVERS" grid where a
// signed-in user picks or clears the server for the next connection while the VPN is off.
GlassmorphicCard {
    id: card

    readonly property real lockedHintSize: Math.round(Responsive.readableSp(7))
    readonly property real locationDotSize: Math.round(Responsive.sp(7))

    readonly property var network: App.networkController ? App.networkController.currentNetwork : undefined
    readonly property bool hasNetwork: network !== undefined && network !== null
    readonly property bool lookingUp: App.networkController ? App.networkController.isLoading : false
    readonly property bool signedIn: App.authController ? App.authController.currentUser !== undefined : false
    readonly property int status: App.vpnController ? App.vpnController.status : Vpn.Disconnected
    readonly property bool vpnActive: status === Vpn.Connected || status === Vpn.Connecting
                                      || status === Vpn.Establishing
    readonly property string selectedId: App.vpnController && App.vpnController.selectedServer !== undefined
                                         ? App.vpnController.selectedServer.id : ""
    readonly property real innerWidth: width - padding.left - padding.right - 2 * outerMargin

    function _showLoginModal() {
        Views.open("LoginModal", { title: "Server Access Required",
                                   message: "Access our global network of secure, high-speed VPN servers by creating your free account." })
    }
    function _onQuickServerTap(index) {
        if (grid.tapServer(index) === ServerGrid.Login)
            _showLoginModal()
    }
    function _onMoreTap() {
        if (grid.tapMore() === ServerGrid.Login)
            _showLoginModal()
    }

    padding: Responsive.dynamicPadding({ all: 3 })

    ServerGrid { id: grid }
    OnScreen { id: onScreen }

    // The location chip's dot pulses without end: pinned over its place in the chip, above
    // the screen's cached layer.
    Pin {
        target: dotPlace
        Rectangle {
            objectName: "locationDot"
            anchors.fill: parent
            radius: width / 2
            color: AppTheme.success
            SequentialAnimation on scale {
                running: onScreen.shown
                loops: Animation.Infinite
                NumberAnimation { from: 0.9; to: 1.1; duration: 1200 }
                NumberAnimation { from: 1.1; to: 0.9; duration: 1200 }
            }
        }
    }

    ColumnLayout {
        width: card.innerWidth
        spacing: Responsive.hp(1.5)

        // Header.
        RowLayout {
            id: header
            Layout.fillWidth: true
            spacing: Responsive.wp(2)
            opacity: 0
            transform: Translate { id: headerSlide; x: -20 }
            Component.onCompleted: headerIn.start()
            ParallelAnimation {
                id: headerIn
                NumberAnimation { target: header; property: "opacity"; to: 1; duration: 500 }
                NumberAnimation { target: headerSlide; property: "x"; to: 0; duration: 500 }
            }
            Icon { codePoint: 62266; size: AppTheme.titleSize; color: AppTheme.accent }
            AppText {
                Layout.fillWidth: true
                text: "Network Information"
                color: AppTheme.textOnDark
                font.pixelSize: AppTheme.smallSize
                font.weight: Font.Bold
            }
            ProgressRing {
                objectName: "networkSpinner"
                visible: card.lookingUp
                running: visible
                size: AppTheme.bodySize
                color: AppTheme.textOnDark
            }
        }

        // Body: nothing while the first lookup runs, the panel without a network, the location.
        ColumnLayout {
            objectName: "noNetworkPanel"
            Layout.fillWidth: true
            visible: !card.hasNetwork && !card.lookingUp
            spacing: Responsive.hp(1)
            // A plain row: a wrapping line inside a nested layout keeps the height of its
            // first pass (three lines while the card had no width yet) and runs into the
            // line below.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(warningIcon.height, warningLine.implicitHeight)
                Icon {
                    id: warningIcon
                    anchors.verticalCenter: parent.verticalCenter
                    codePoint: 61707
                    size: AppTheme.titleSize
                    color: AppTheme.caution
                }
                AppText {
                    id: warningLine
                    x: warningIcon.width + Responsive.wp(2)
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Unable to fetch network information"
                    color: AppTheme.caution
                    font.pixelSize: AppTheme.footnoteSize
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
            }
            AppText {
                Layout.fillWidth: true
                text: "Please check your internet connection"
                color: AppTheme.withAlpha(AppTheme.caution, 0.8)
                font.pixelSize: AppTheme.captionSize
                wrapMode: Text.WordWrap
            }
            AppButton {
                objectName: "retryButton"
                Layout.fillWidth: true
                text: "Retry"
                fill: AppTheme.caution
                fontSize: AppTheme.smallSize
                onClicked: App.networkController.refreshNetworkInfo()
            }
        }

        // The location fades in while sliding up, each time a network is found.
        EntryMotion {
            Layout.fillWidth: true
            visible: card.hasNetwork
            duration: 600
            slideShare: 0.3
            onVisibleChanged: if (visible) play()

            ColumnLayout {
                id: location
                objectName: "locationPanel"
                width: parent.width
                spacing: Responsive.hp(1)

                Rectangle {
                    implicitWidth: chip.implicitWidth + Responsive.wp(4)
                    implicitHeight: chip.implicitHeight + Responsive.hp(0.8)
                    radius: height / 2
                    color: AppTheme.withAlpha(AppTheme.success, 0.15)
                    Row {
                        id: chip
                        anchors.centerIn: parent
                        spacing: Responsive.wp(1.5)
                        Item {
                            id: dotPlace
                            anchors.verticalCenter: parent.verticalCenter
                            width: card.locationDotSize
                            height: width
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Current Location"
                            color: AppTheme.success
                            font.pixelSize: AppTheme.miniSize
                            font.weight: Font.DemiBold
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: place.implicitHeight + 2 * Responsive.wp(3)
                    radius: Responsive.wp(3)
                    color: AppTheme.withAlpha(AppTheme.glass, 0.06)
                    border.color: AppTheme.withAlpha(AppTheme.glass, 0.12)
                    border.width: 1
                    RowLayout {
                        id: place
                        anchors.fill: parent
                        anchors.margins: Responsive.wp(3)
                        spacing: Responsive.wp(3)
                        Rectangle {
                            implicitWidth: Responsive.wp(7) + 4
                            implicitHeight: Responsive.wp(7) + 4
                            radius: Responsive.wp(1)
                            color: "transparent"
                            border.color: AppTheme.withAlpha(AppTheme.glass, 0.3)
                            border.width: 1
                            Flag {
                                objectName: "locationFlag"
                                anchors.centerIn: parent
                                width: Responsive.wp(7)
                                height: Responsive.wp(7)
                                countryCode: card.hasNetwork ? card.network.countryCode : "XX"
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Responsive.hp(0.2)
                            AppText {
                                objectName: "ipText"
                                Layout.fillWidth: true
                                text: card.hasNetwork ? card.network.ip : ""
                                color: AppTheme.caution
                                font.pixelSize: AppTheme.smallSize
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                elidesByDesign: true
                            }
                            AppText {
                                objectName: "countryText"
                                Layout.fillWidth: true
                                text: card.hasNetwork ? card.network.countryName : ""
                                color: AppTheme.textOnDark
                                font.pixelSize: AppTheme.footnoteSize
                                elide: Text.ElideRight
                                elidesByDesign: true
                            }
                            AppText {
                                objectName: "cityText"
                                Layout.fillWidth: true
                                text: card.hasNetwork ? card.network.city : ""
                                color: AppTheme.withAlpha(AppTheme.textOnDark, 0.6)
                                font.pixelSize: AppTheme.captionSize
                                elide: Text.ElideRight
                                elidesByDesign: true
                            }
                        }
                        Icon { codePoint: 62870; size: AppTheme.titleSize; color: AppTheme.withAlpha(AppTheme.textOnDark, 0.6) }
                    }
                }
            }
        }

        // The server section, only while quick servers are known; while a fetch runs it shows
        // the divider and the loading row alone.
        ColumnLayout {
            id: servers
            objectName: "serverSection"
            Layout.fillWidth: true
            visible: App.serverController !== null && App.serverController.quickServers.length > 0
            spacing: Responsive.hp(1)
            readonly property bool loading: App.serverController !== null && App.serverController.isLoading

            Rectangle {
                objectName: "serverDivider"
                Layout.fillWidth: true
                implicitHeight: 1
                color: AppTheme.withAlpha(AppTheme.glass, 0.15)
            }
            RowLayout {
                objectName: "serverHeader"
                Layout.fillWidth: true
                visible: !servers.loading
                AppText {
                    Layout.fillWidth: true
                    text: "SERVERS"
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
                    font.pixelSize: AppTheme.captionSize
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                }
                Icon {
                    objectName: "serverWarning"
                    visible: App.serverController !== null && App.serverController.hasError
                    codePoint: 61707
                    size: AppTheme.bodySize
                    color: AppTheme.caution
                }
            }
            AppText {
                objectName: "vpnActiveHint"
                Layout.fillWidth: true
                visible: card.vpnActive && !servers.loading
                horizontalAlignment: Text.AlignHCenter
                text: "Disconnect VPN to select different server"
                color: AppTheme.caution
                font.pixelSize: card.lockedHintSize
                font.italic: true
                wrapMode: Text.WordWrap
            }
            RowLayout {
                objectName: "serversLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: servers.loading
                spacing: Responsive.wp(2)
                ProgressRing { running: parent.visible; size: AppTheme.smallSize; color: AppTheme.textOnDark }
                AppText {
                    text: "Loading servers..."
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.7)
                    font.pixelSize: AppTheme.captionSize
                }
            }

            ColumnLayout {
                objectName: "serverGrid"
                Layout.fillWidth: true
                visible: !servers.loading
                spacing: Responsive.hp(1)

                Repeater {
                    model: grid.rows
                    delegate: RowLayout {
                        id: gridRow
                        required property int index
                        Layout.fillWidth: true
                        spacing: Responsive.wp(2)
                        Repeater {
                            // "More" takes a fourth cell in the collapsed row.
                            model: gridRow.index === 0 && grid.showMore ? 4 : grid.columns
                            delegate: Item {
                                id: cell
                                required property int index
                                readonly property int serverIndex: gridRow.index * grid.columns + index
                                readonly property bool isMore: grid.showMore && gridRow.index === 0 && index === 3
                                // Its own, not the tile's visibility: hiding the grid while it
                                // loads must not empty and refill every tile.
                                readonly property bool hasServer: !isMore && serverIndex < grid.shown.count
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.preferredHeight: Responsive.wp(6) + AppTheme.miniSize + Responsive.hp(2.4)

                                ServerTile {
                                    anchors.fill: parent
                                    visible: cell.hasServer
                                    // Read again whenever the grid changes.
                                    server: (grid.rows, grid.shown.count, cell.hasServer ? grid.shown.at(cell.serverIndex) : null)
                                    selected: server !== null && server.serverId === card.selectedId
                                    dimmed: card.signedIn && card.vpnActive
                                    onTapped: card._onQuickServerTap(cell.serverIndex)
                                }
                                GridButton {
                                    objectName: cell.isMore ? "moreButton" : ""
                                    anchors.fill: parent
                                    visible: cell.isMore
                                    codePoint: 62445
                                    text: "More"
                                    onTapped: card._onMoreTap()
                                }
                            }
                        }
                    }
                }
                AppButton {
                    objectName: "viewAllButton"
                    Layout.fillWidth: true
                    visible: grid.showViewAll
                    text: "View All " + grid.allServerCount + " Servers →"
                    fill: AppTheme.glassFill
                    fontSize: AppTheme.readableCaptionSize
                    // Shown and enabled; no full server list exists yet.
                    onClicked: {}
                }
                AppButton {
                    objectName: "showLessButton"
                    Layout.fillWidth: true
                    visible: grid.showShowLess
                    text: "Show Less"
                    iconCodePoint: 61949
                    fill: AppTheme.glassFill
                    fontSize: AppTheme.readableCaptionSize
                    onClicked: grid.toggleExpansion()
                }
            }
        }
    }
}
