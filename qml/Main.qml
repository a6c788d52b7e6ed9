import QtQuick
import QtQuick.Controls
import HalvoVPN
import HalvoVPN.Core

// The root view: the route stack with its slide-in pages, the dialogs above it and the
// notices above everything. The window's size drives Responsive.
Item {
    id: root

    // The first route; empty leaves the stack to whoever drives Views (tests).
    property string initialRoute: "/disclosure"

    focus: true
    Keys.onEscapePressed: Views.backAction()
    Keys.onBackPressed: Views.backAction()

    // An item not yet laid out in its window has no size: the screens keep the window's.
    function followWindowSize() {
        if (width > 0 && height > 0)
            ResponsiveState.setWindowSize(width, height)
    }
    onWidthChanged: followWindowSize()
    onHeightChanged: followWindowSize()
    Component.onCompleted: {
        followWindowSize()
        if (initialRoute !== "")
            Views.replaceAll(initialRoute)
    }

    Component {
        id: routePage
        RoutePage {}
    }

    StackView {
        id: stack
        objectName: "routeStack"
        anchors.fill: parent
        focus: true

        // The horizontal slide-in of iOS-style pages: the new page comes in from the right
        // while the one below moves a third of the way to the left.
        readonly property int duration: 350
        pushEnter: Transition {
            XAnimator { from: stack.width; to: 0; duration: stack.duration; easing.type: Easing.OutCubic }
        }
        pushExit: Transition {
            XAnimator { from: 0; to: -stack.width / 3; duration: stack.duration; easing.type: Easing.OutCubic }
        }
        popEnter: Transition {
            XAnimator { from: -stack.width / 3; to: 0; duration: stack.duration; easing.type: Easing.OutCubic }
        }
        popExit: Transition {
            XAnimator { from: 0; to: stack.width; duration: stack.duration; easing.type: Easing.OutCubic }
        }
        replaceEnter: pushEnter
        replaceExit: pushExit
    }

    Connections {
        target: Views
        function onRoutePushed(route, screen) {
            stack.push(routePage, { route: route, screen: screen })
        }
        function onRoutePopped(route) {
            stack.pop()
        }
        function onRouteStackReplaced(route, screen) {
            if (stack.depth === 0)
                stack.push(routePage, { route: route, screen: screen }, StackView.Immediate)
            else
                stack.replace(null, routePage, { route: route, screen: screen })
        }
        function onTopRouteRebuilt(route, screen) {
            stack.replace(stack.currentItem, routePage, { route: route, screen: screen }, StackView.Immediate)
        }
    }

    DialogHost {
        id: dialogs
        objectName: "dialogHost"
        anchors.fill: parent
        backdropSource: stack
        noticeTakes: notices.takesOverDialog
    }

    NoticeHost {
        id: notices
        objectName: "noticeHost"
        anchors.fill: parent
        topClear: stack.currentItem ? stack.currentItem.noticeTopClear : 0
        allAtTop: stack.currentItem ? stack.currentItem.noticesAtTop : false
        keepsClear: stack.currentItem ? stack.currentItem.noticeKeepsClear : null
        topFree: stack.currentItem ? stack.currentItem.failed : false
        dialogRoomAbove: dialogs.roomAbove
        dialogRoomBelow: dialogs.roomBelow
    }
}
