import QtQuick
import HalvoVPN

// Draws the open dialogs (Views.dialogs), bottom to top: each over a dimmed window whose
// click closes it where its options allow, with its view given its properties and centred in
// the window below the rows a notice takes over it (dialogRoom; the view keeps to that height).
// Those rows are decided once, at the dialog's opening: those of the notice then on display,
// or the notices' lane for a dialog that raises notices while it is open (its noticeLane). A
// dialog keeps its place and size while notices come and go.
Item {
    id: host

    // The rows at the top of the window the notice on display takes with its margins, 0 when none.
    property real noticeTakes: 0

    // The screens under the dialogs. The glass of a dialog shows them blurred and dimmed, taken
    // once when a dialog opens (the screen under it may animate).
    property Item backdropSource: null
    readonly property GlassBackdrop glassBackdrop: backdrop
    GlassBackdrop {
        id: backdrop
        source: Views.dialogOpen ? host.backdropSource : null
        live: false
        tint: AppTheme.dimmer
    }

    // The rows above and below the top dialog's panel, where a notice may show over it.
    readonly property Item topView: repeater.count > 0 && repeater.itemAt(repeater.count - 1)
                                    ? repeater.itemAt(repeater.count - 1).shownView : null
    readonly property real roomAbove: topView ? topView.y : height
    readonly property real roomBelow: topView ? height - topView.y - topView.height : height

    Repeater {
        id: repeater
        model: Views.dialogs
        delegate: Item {
            id: layer
            required property int dialogId
            required property url source
            required property var properties

            width: host.width
            height: host.height
            readonly property Item shownView: view

            // The notice on display when the dialog opened, read once.
            property real noticeAtOpening: 0
            Component.onCompleted: noticeAtOpening = host.noticeTakes
            readonly property real keptTop: Math.max(view.item && view.item.noticeLane !== undefined ? view.item.noticeLane : 0,
                                                     noticeAtOpening)

            Rectangle {
                anchors.fill: parent
                color: AppTheme.dimmer
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onClicked: Views.outsideClick(layer.dialogId)
                }
            }

            Loader {
                id: view
                // Read by DialogBase for its height.
                readonly property real dialogRoom: layer.height - layer.keptTop
                x: (layer.width - width) / 2
                // Centred, below the lane where the window has the room, else whole in the window.
                y: Math.max(AppTheme.dialogEdge, Math.min(Math.max((layer.height - height) / 2, layer.keptTop + AppTheme.dialogEdge),
                                                          layer.height - height - AppTheme.dialogEdge))
                Component.onCompleted: setSource(layer.source, Object.assign({ dialogId: layer.dialogId }, layer.properties))
                onStatusChanged: if (status === Loader.Error) App.reportViewError("Dialog " + layer.source + " could not be built")
            }
        }
    }
}
