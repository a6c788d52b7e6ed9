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
    readonly property string caption: {
        switch (status) {
        case Vpn.Connecting: return "Establishing secure connection..."
        case Vpn.Establishing: return "Verifying VPN tunnel establishment..."
        case Vpn.Connected: return "Your connection is secure and protected"
        case Vpn.Disconnecting: return "Disconnecting from server..."
        default: return "Your connection is not secure"
        }
    }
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

    // The badge's shimmer and turning icon run without end: pinned over its place at the top
    // of the column, above the screen's cached layer.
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
                RotationAnimation on rotation {
                    running: card.turning && onScreen.shown
                    from: 0; to: 360; duration: 2000
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) icon.rotation = 0
                }
            }
            // The shimmer that sweeps over the badge.
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: card.stateColor
                opacity: 0
                SequentialAnimation on opacity {
                    running: onScreen.shown
                    loops: Animation.Infinite
                    NumberAnimation { from: 0; to: 0.3; duration: 750 }
                    NumberAnimation { from: 0.3; to: 0; duration: 750 }
                }
            }
        }
    }

    Column {
        width: card.width - card.padding.left - card.padding.right - 2 * card.outerMargin
        spacing: Responsive.hp(1)

        Item {
            id: badgePlace
            anchors.horizontalCenter: parent.horizontalCenter
            width: Responsive.wp(6)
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
    }
}
