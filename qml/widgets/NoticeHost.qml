import QtQuick
import HalvoVPN

// Shows the notice on display (Views.notice) at the top or the bottom of the window, with
// its margin, sliding in from its edge; a wide window keeps it to the content column. A top
// notice shows below the screens' title bar, its back arrow and actions left clear, or below
// a taller header the shown screen keeps clear (Responsive.noticeTopClear). A screen whose
// bottom holds what the user acts on or reads (the error view, the home screen's server tiles)
// takes every notice at the top; a screen may also name one item a bottom notice must leave
// clear (the start-up gate's "Retry"), and the notice then shows at the top instead. Nothing
// is built while no notice shows.
Item {
    id: host

    // The height at the top of the window the shown route keeps clear (its title bar).
    property real topClear: 0
    // The shown route takes every notice at the top, or keeps this item clear of them.
    property bool allAtTop: false
    property Item keepsClear: null

    readonly property var notice: Views.notice
    readonly property bool showing: notice.id !== undefined
    readonly property bool atTop: notice.top === true || allAtTop || bottomHidesKept
    readonly property real margin: !showing ? 0
        : (notice.marginPx !== undefined && notice.marginPx !== null) ? notice.marginPx
        : (notice.marginWp !== undefined && notice.marginWp !== null) ? Responsive.wp(notice.marginWp)
        : Responsive.wp(2)

    // The rows at the top and at the bottom of the window the notice on display takes (at
    // rest, its margin to the edge included), which dialogs keep clear of: a notice never
    // hides a dialog's buttons. 0 while no notice shows there.
    readonly property real takesTop: shown.item && atTop ? shown.item.y + shown.item.height : 0
    readonly property real takesBottom: shown.item && !atTop ? host.height - shown.item.y : 0

    // Whether the notice on display, at the bottom, would lie over the item kept clear (read
    // again when a notice shows, or the notice's or the window's height changes).
    readonly property bool bottomHidesKept: {
        if (!showing || !keepsClear || !keepsClear.visible || !shown.item)
            return false
        const top = keepsClear.mapToItem(host, 0, 0).y
        return top < height && top + keepsClear.height > height - shown.item.height - margin
    }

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
            y: host.atTop ? Math.max(Responsive.titleBarHeight(), host.topClear, Responsive.noticeTopClear) + host.margin
                          : host.height - height - host.margin
            transform: Translate { id: shift }

            // Each new notice slides in from its edge.
            NumberAnimation {
                id: slide
                target: shift
                property: "y"
                from: host.atTop ? -bar.height : bar.height
                to: 0
                duration: 250
                easing.type: Easing.OutCubic
            }
            onNoticeChanged: slide.restart()
            Component.onCompleted: slide.restart()
        }
    }
}
