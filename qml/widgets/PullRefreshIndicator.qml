import QtQuick
import HalvoVPN

// The pull-down refresh of a page: pulled past the threshold and let go, the page asks for a
// refresh (refreshRequested); the ring shows while the page is pulled down and from the
// release until the refresh ends (refreshing turns false). Place it over the page's top.
ProgressRing {
    id: indicator

    property Flickable flickable: null
    property bool refreshing: false
    property real threshold: Responsive.hp(8)
    signal refreshRequested()

    // Set on a release past the threshold, cleared when the refresh it started ends.
    property bool pulled: false
    readonly property bool pulling: flickable !== null && flickable.dragging && flickable.contentY < 0

    visible: pulling || (pulled && refreshing)
    running: visible
    stroke: 2.5
    color: "white"

    onRefreshingChanged: if (!refreshing) pulled = false

    Connections {
        target: indicator.flickable
        function onDragEnded() {
            if (indicator.flickable.contentY < -indicator.threshold) {
                // Marked first: a refresh that has nothing to wait for ends within the request.
                indicator.pulled = true
                indicator.refreshRequested()
            }
        }
    }
}
