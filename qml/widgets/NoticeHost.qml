import QtQuick
import HalvoVPN

// Shows the notice on display (Views.notice) at the top or the bottom of the window, with
// its margin, sliding in from its edge; a wide window keeps it to the content column. A top
// notice shows below the screens' title bar, its back arrow and actions left clear, or below
// a taller header the shown screen keeps clear (Responsive.noticeTopClear). Nothing is built
// while no notice shows.
Item {
    id: host

    readonly property var notice: Views.notice
    readonly property bool showing: notice.id !== undefined
    readonly property real margin: !showing ? 0
        : (notice.marginPx !== undefined && notice.marginPx !== null) ? notice.marginPx
        : (notice.marginWp !== undefined && notice.marginWp !== null) ? Responsive.wp(notice.marginWp)
        : Responsive.wp(2)

    Loader {
        id: shown
        active: host.showing
        sourceComponent: NoticeBar {
            id: bar
            objectName: "noticeBar"
            notice: host.notice
            // Centred in the content column of a wide window.
            width: Responsive.columnWidth(host.width - 2 * host.margin)
            restX: (host.width - width) / 2
            x: restX
            y: host.notice.top ? Math.max(Responsive.titleBarHeight(), Responsive.noticeTopClear) + host.margin
                               : host.height - height - host.margin
            transform: Translate { id: shift }

            // Each new notice slides in from its edge.
            NumberAnimation {
                id: slide
                target: shift
                property: "y"
                from: bar.notice.top ? -bar.height : bar.height
                to: 0
                duration: 250
                easing.type: Easing.OutCubic
            }
            onNoticeChanged: slide.restart()
            Component.onCompleted: slide.restart()
        }
    }
}
