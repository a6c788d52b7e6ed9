import QtQuick
import HalvoVPN

// Shows the notice on display (Views.notice) at the top or the bottom of the window, with
// its margin, sliding in from its edge; a wide window keeps it to the content column. A top
// notice shows below the screens' title bar, its back arrow and actions left clear, or below
// a taller header the shown screen keeps clear (Responsive.noticeTopClear). A screen whose
// bottom holds what the user acts on or reads (the error view, the home screen's server tiles)
// takes every notice at the top; a screen may also name one item a bottom notice must leave
// clear (the start-up gate's "Retry"), and the notice then shows at the top instead. While a
// dialog is open every notice shows at the window's top, above the dialog (which keeps the lane
// free there when it raises notices itself), or below it where only that room holds the
// notice. Nothing is built while no notice shows.
Item {
    id: host

    // The height at the top of the window the shown route keeps clear (its title bar).
    property real topClear: 0
    // The shown route takes every notice at the top, or keeps this item clear of them.
    property bool allAtTop: false
    property Item keepsClear: null
    // The shown route has no title bar nor header (the error view): top notices start at the
    // window's edge.
    property bool topFree: false

    readonly property bool overDialog: Views.dialogOpen
    // The rows above and below the top dialog: over it a notice shows in the lane it keeps above
    // itself, or below it where only that room holds the notice.
    property real dialogRoomAbove: height
    property real dialogRoomBelow: 0
    readonly property bool belowDialog: overDialog && shown.item !== null
        && shown.item.height + 2 * margin > dialogRoomAbove && dialogRoomBelow > dialogRoomAbove

    readonly property var notice: Views.notice
    readonly property bool showing: notice.id !== undefined
    readonly property bool atTop: !belowDialog && (notice.top === true || allAtTop || overDialog || bottomHidesKept)
    // Below the header a screen names, else below its title bar (at least a title bar's height).
    readonly property real topStart: overDialog || topFree ? 0
        : Responsive.noticeTopClear > 0 ? Responsive.noticeTopClear
        : Math.max(Responsive.titleBarHeight(), topClear)
    readonly property real margin: !showing ? 0
        : (notice.marginPx !== undefined && notice.marginPx !== null) ? notice.marginPx
        : (notice.marginWp !== undefined && notice.marginWp !== null) ? Responsive.wp(notice.marginWp)
        : Responsive.wp(2)

    // The rows at the top and at the bottom of the window the notice on display takes (at
    // rest, its margin to the edge included). 0 while no notice shows there.
    readonly property real takesTop: shown.item && atTop ? shown.item.y + shown.item.height : 0
    readonly property real takesBottom: shown.item && !atTop ? host.height - shown.item.y : 0
    // The rows it takes at the top over an open dialog, its margins on both sides included.
    readonly property real takesOverDialog: shown.item ? shown.item.height + 2 * margin : 0

    // Whether the notice on display, at the bottom, would lie over the item kept clear (read
    // again when a notice shows, or the notice's or the window's height changes).
    readonly property bool bottomHidesKept: {
        if (!showing || !keepsClear || !keepsClear.visible || !shown.item)
            return false
        const top = keepsClear.mapToItem(host, 0, 0).y
        return top < height && top + keepsClear.height > height - shown.item.height - margin
    }

    // The room a notice takes at the window's edge, its margins on both sides included: that of
    // a framed notice (the widest margins in use) with an icon, a title and a sentence, laid out
    // as every notice is. Screens and dialogs keep it free of what the user reads where their
    // notices show.
    // The short lane: that of a notice of a title and a short sentence, without an icon (the
    // notices a form raises about its request).
    readonly property real laneMargin: Responsive.wp(4)
    readonly property real lane: Math.ceil(reference.implicitHeight + 2 * laneMargin)
    readonly property real shortLane: Math.ceil(shortReference.implicitHeight + 2 * laneMargin)
    NoticeBar {
        id: reference
        visible: false
        width: Responsive.columnWidth(host.width - 2 * host.laneMargin)
        notice: ({ title: "VPN Connected", iconCodePoint: 61709,
                   text: "Please disconnect VPN first before selecting a different server" })
    }
    NoticeBar {
        id: shortReference
        visible: false
        width: reference.width
        notice: ({ title: "Success", text: "Verification code sent. Please check your email." })
    }
    Binding {
        target: Responsive
        property: "noticeLane"
        value: host.lane
    }
    Binding {
        target: Responsive
        property: "shortNoticeLane"
        value: host.shortLane
    }
    Binding {
        target: Responsive
        property: "noticeShowing"
        value: host.showing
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
            y: host.atTop ? host.topStart + host.margin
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
