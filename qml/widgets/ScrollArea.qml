import QtQuick
import QtQuick.Controls
import QtQml.Models
import HalvoVPN

// The client's vertically scrolling area, with its scroll cue: either content declared
// inside it, or a list of rows (set model and delegate; only the rows in view are built).
// Content and rows are bodyWidth wide. The cue runs at the right edge: lay the area over the
// margin beside the content as well and name that margin's width sideRoom, and the cue runs
// in the margin; where the margin is narrower than the cue's lane, the content gives up the
// rest while part of it is hidden.
ListView {
    id: area

    property bool onLight: false
    property real sideRoom: 0
    default property alias content: declared.children
    readonly property bool hides: cue.hides
    readonly property real bodyWidth: width - Math.max(sideRoom, hides ? cue.lane : 0)

    model: ObjectModel { id: declared }
    contentWidth: width
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollCue {
        id: cue
        onLight: area.onLight
        reach: area.sideRoom
    }
}
