import QtQuick
import HalvoVPN

// The pull-down refresh of a page: pulled past the threshold and let go, the page asks for a
// refresh (refreshRequested); the indicator, a ring on a small disc, shows while the page is
// pulled down and from the release until the refresh ends (refreshing turns false). Place it
// over the page's top.
Rectangle {
    id: indicator

    property Flickable flickable: null
    property bool refreshing: false
    property real threshold: Responsive.hp(8)
    property real size: Responsive.wp(8)
    signal refreshRequested()

    // Set on a release past the threshold, cleared when the refresh it started ends.
    property bool pulled: false
    readonly property bool pulling: flickable !== null && flickable.dragging && flickable.contentY < 0
    // Shown after the release, while the refresh runs: the page makes room for it.
    readonly property bool holding: pulled && refreshing

    visible: pulling || holding
    width: size
    height: size
    radius: size / 2
    color: AppTheme.brand
    border.color: AppTheme.withAlpha(AppTheme.glass, 0.3)
    border.width: 1

    ProgressRing {
        anchors.centerIn: parent
        running: indicator.visible
        size: indicator.size * 0.6
        stroke: 2.5
        color: AppTheme.textOnDark
    }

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
