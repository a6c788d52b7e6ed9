import QtQuick
import HalvoVPN

// The connection state on the glass card: a badge with the state's icon, the state's name
// and its caption, in the state's colour.
GlassmorphicCard {
    id: card

    readonly property int status: App.vpnController ? App.vpnController.status : Vpn.Disconnected
    readonly property bool turning: status === Vpn.Connecting || status === Vpn.Establishing
                                    || status === Vpn.Disconnecting
    readonly property color stateColor: status === Vpn.Connected ? AppTheme.success : AppTheme.caution
    readonly property var captions: ({
        [Vpn.Disconnected]: "Your connection is not secure",
        [Vpn.Connecting]: "Establishing secure connection...",
        [Vpn.Establishing]: "Verifying VPN tunnel establishment...",
        [Vpn.Connected]: "Your connection is secure and protected",
        [Vpn.Disconnecting]: "Disconnecting from server..."
    })
    readonly property string caption: captions[status] || captions[Vpn.Disconnected]
    // The card is as tall in every state (the slider below it stays in place): its caption
    // takes the room of the longest one.
    readonly property string longestCaption: Object.values(captions).reduce(function(a, b) { return b.length > a.length ? b : a })
    readonly property string iconName: {
        switch (status) {
        case Vpn.Connecting:
        case Vpn.Disconnecting: return "autorenew"
        case Vpn.Establishing: return "sync"
        case Vpn.Connected: return "verified_user"
        default: return "lock_open"
        }
    }

    padding: Responsive.dynamicPadding({ all: 3 })

    OnScreen { id: onScreen }

    // The icon's motion runs without end, pinned over the badge's place at the top of the
    // column, above the screen's cached layer: in a changing state one turn over 2 s, then in
    // every state a shimmer sweeps across the icon over 1.5 s, then again.
    Pin {
        target: badgePlace
        Rectangle {
            id: badge
            objectName: "statusBadge"
            anchors.fill: parent
            radius: width / 2
            color: AppTheme.withAlpha(card.stateColor, 0.1)
            border.color: AppTheme.withAlpha(card.stateColor, 0.3)
            border.width: 1.5
            scale: 0
            Component.onCompleted: popIn.start()
            NumberAnimation on scale { id: popIn; running: false; to: 1; duration: 600; easing.type: Easing.OutElastic }

            Icon {
                id: icon
                objectName: "statusIcon"
                anchors.centerIn: parent
                name: card.iconName
                size: badge.width * 0.6
                color: card.stateColor
            }
            // The shimmer: a band of the state's colour that crosses the icon's square.
            Item {
                anchors.fill: icon
                clip: true
                Rectangle {
                    id: sweep
                    objectName: "statusShimmer"
                    property real progress: 0
                    width: parent.width / 2
                    height: parent.height
                    x: -width + progress * (parent.width + width)
                    visible: progress > 0 && progress < 1
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.5; color: AppTheme.withAlpha(card.stateColor, 0.3) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
            SequentialAnimation {
                id: motion
                objectName: "statusMotion"
                running: onScreen.shown
                loops: Animation.Infinite
                RotationAnimation {
                    target: icon
                    from: 0
                    to: card.turning ? 360 : 0
                    duration: card.turning ? 2000 : 0
                }
                NumberAnimation { target: sweep; property: "progress"; from: 0; to: 1; duration: 1500 }
                onRunningChanged: if (!running) { icon.rotation = 0; sweep.progress = 0 }
            }
        }
    }
    // A new state starts its motion from the beginning (the turn only where it turns), once
    // the turn's length follows the new state.
    function _restartMotion() {
        icon.rotation = 0
        sweep.progress = 0
        if (motion.running)
            motion.restart()
    }
    onTurningChanged: Qt.callLater(_restartMotion)

    // Where its text starts below the card's top edge: the badge above it holds none.
    readonly property real textTop: outerMargin + padding.top + badgePlace.height + details.spacing

    Column {
        id: details
        width: card.width - card.padding.left - card.padding.right - 2 * card.outerMargin
        spacing: Responsive.hp(1)

        Item {
            id: badgePlace
            anchors.horizontalCenter: parent.horizontalCenter
            // Grows with the title and caption below it.
            width: Responsive.wp(6) * Responsive.textScale
            height: width
        }
        AppText {
            id: title
            objectName: "statusTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: App.vpnController ? App.vpnController.statusText : "Disconnected"
            color: card.stateColor
            font.pixelSize: AppTheme.titleSize
            font.weight: Font.ExtraBold
            opacity: 0
            transform: Translate { id: rise; y: 10 }
            Component.onCompleted: titleIn.start()
            ParallelAnimation {
                id: titleIn
                NumberAnimation { target: title; property: "opacity"; to: 1; duration: 500 }
                NumberAnimation { target: rise; property: "y"; to: 0; duration: 500 }
            }
        }
        AppText {
            id: captionText
            objectName: "statusCaption"
            width: parent.width
            height: Math.max(implicitHeight, captionRoom.implicitHeight)
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: card.caption
            textStyle: AppTheme.caption
            color: AppTheme.textCaption
            wrapMode: Text.WordWrap
            opacity: 0
            Component.onCompleted: captionIn.start()
            SequentialAnimation {
                id: captionIn
                PauseAnimation { duration: 200 }
                NumberAnimation { target: captionText; property: "opacity"; to: 1; duration: 700 }
            }
        }
        AppText {
            id: captionRoom
            visible: false
            width: parent.width
            text: card.longestCaption
            textStyle: AppTheme.caption
            wrapMode: Text.WordWrap
        }
    }
}
