import QtQuick
import HalvoVPN

// Draws the open dialogs (Views.dialogs), bottom to top: each over a dimmed window whose
// click closes it where its options allow, with its view centred and given its properties.
Item {
    id: host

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
                anchors.centerIn: parent
                Component.onCompleted: setSource(layer.source, Object.assign({ dialogId: layer.dialogId }, layer.properties))
                onStatusChanged: if (status === Loader.Error) App.reportViewError("Dialog " + layer.source + " could not be built")
            }
        }
    }
}
