import QtQuick
import HalvoVPN

// The panel of a dialog, centred by the dialog host over a dimmed window. A dialog view is a
// DialogBase: the host sets dialogId; close(result) ends this dialog with a result, and
// goBack() takes the client's go-back step (a notice on display closes first).
Rectangle {
    id: dialog

    property int dialogId: 0
    // A dialog that raises notices while it is open keeps their lane free above itself
    // (Responsive.noticeLane, or shortNoticeLane for short ones); 0 for none.
    property real noticeLane: 0

    function close(result) { Views.close(dialogId, result) }
    function goBack() { Views.back() }

    // The height for content that needs `needed`, given the dialog's own limit `most`: all of
    // it wherever the room has it (no scroll handle for a few pixels), else the limit, and the
    // content scrolls. The room is the window's, less the rows its notices take.
    readonly property real roomHeight: (parent && parent.dialogRoom !== undefined ? parent.dialogRoom : Responsive.screenHeight)
                                       - 2 * AppTheme.dialogEdge
    function heightFor(needed, most) { return needed <= roomHeight ? needed : Math.min(needed, most, roomHeight) }

    // Wide windows size a dialog as a phone window of the content column: the phone's share of it.
    implicitWidth: Responsive.dialogWp(90)
    implicitHeight: Responsive.dialogHp(30)
    radius: Responsive.wp(4)
    color: AppTheme.dialogBackground

    // Clicks inside the panel stay with it.
    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.AllButtons
    }
}
