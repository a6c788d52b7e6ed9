import QtQuick
import HalvoVPN

// Draws the open dialogs (Views.dialogs), bottom to top: each over a dimmed window whose
// click closes it where its options allow, with its view given its properties and centred in
// the room a notice on display leaves (dialogRoom; the view keeps to that height).
Item {
    id: host

    // The rows at the top and the bottom of the window a notice takes.
    property real noticeTop: 0
    property real noticeBottom: 0
    readonly property real roomHeight: height - noticeTop - noticeBottom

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

    Repeater {
        model: Views.dialogs
        delegate: Item {
            id: layer
            required property int dialogId
            required property url source
            required property var properties

            width: host.width
            height: host.height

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
                readonly property real dialogRoom: host.roomHeight
                x: (layer.width - width) / 2
                y: host.noticeTop + (host.roomHeight - height) / 2
                Component.onCompleted: setSource(layer.source, Object.assign({ dialogId: layer.dialogId }, layer.properties))
                onStatusChanged: if (status === Loader.Error) App.reportViewError("Dialog " + layer.source + " could not be built")
            }
        }
    }
}
