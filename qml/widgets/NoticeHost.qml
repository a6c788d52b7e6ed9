import QtQuick
import HalvoVPN

// Shows the notice on display (Views.notice) at the top or the bottom of the window, with
// its margin, sliding in from its edge.
Item {
    id: host

    readonly property var notice: Views.notice
    readonly property bool showing: notice.id !== undefined
    readonly property real margin: !showing ? 0
        : (notice.marginPx !== undefined && notice.marginPx !== null) ? notice.marginPx
        : (notice.marginWp !== undefined && notice.marginWp !== null) ? Responsive.wp(notice.marginWp)
        : Responsive.wp(2)

    NoticeBar {
        id: bar
        objectName: "noticeBar"
        visible: host.showing
        notice: host.showing ? host.notice : ({})
        restX: host.margin
        x: restX
        width: host.width - 2 * host.margin
        y: !host.showing ? 0 : (host.notice.top ? host.margin : host.height - height - host.margin)
        opacity: host.showing ? 1 : 0

        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    // Each new notice slides in from its edge.
    Translate { id: shift }
    Component.onCompleted: bar.transform = shift
    NumberAnimation {
        id: slide
        target: shift
        property: "y"
        from: host.notice.top ? -bar.height : bar.height
        to: 0
        duration: 250
        easing.type: Easing.OutCubic
    }
    onNoticeChanged: if (showing) slide.restart()
}
