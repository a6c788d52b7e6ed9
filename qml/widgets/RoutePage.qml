import QtQuick
import HalvoVPN

// One page of the route stack: the route's screen, built when the page is, or the error view
// in its place when the screen cannot be built or a service it reads is missing.
Item {
    id: page

    property string route: ""
    property url screen
    readonly property bool failed: builtScreen === null
    property Item builtScreen: null
    // Above the screen: where the screen's Pins go, over a screen drawn into a cached layer.
    readonly property Item pinLayer: pins
    // The screen's title bar (ScreenTitleBar at its top), which top notices keep clear of:
    // a long title at a large text scale makes it taller than the usual bar.
    property Item titleBar: null
    readonly property real noticeTopClear: titleBar ? titleBar.y + titleBar.height : 0
    // Notices show at the top over a screen that asks for it (noticesAtTop: its bottom holds
    // what the user reads), or where at the bottom they would hide the one item the screen
    // names (noticeKeepsClear), as the error view's "Retry".
    readonly property bool noticesAtTop: !failed && builtScreen.noticesAtTop === true
    readonly property Item noticeKeepsClear: failed ? (errorView.item ? errorView.item.retry : null)
                                                    : builtScreen.noticeKeepsClear || null

    Component.onCompleted: {
        const missing = App.missingService(route)
        if (missing !== "") {
            App.reportViewError(route + ": " + missing)
            errorView.source = "ErrorView.qml"
            return
        }
        const component = Qt.createComponent(screen)
        if (component.status === Component.Ready)
            builtScreen = component.createObject(page, { width: Qt.binding(function() { return page.width }),
                                                         height: Qt.binding(function() { return page.height }) })
        for (let i = 0; builtScreen !== null && i < builtScreen.children.length; ++i)
            if (builtScreen.children[i].objectName === "titleBar")
                titleBar = builtScreen.children[i]
        if (builtScreen === null) {
            App.reportViewError(route + ": " + (component.status === Component.Error ? component.errorString()
                                                                                      : "the screen could not be built"))
            errorView.source = "ErrorView.qml"
        }
    }

    Item {
        id: pins
        anchors.fill: parent
        z: 1
    }

    // Built only for a failed screen.
    Loader {
        id: errorView
        anchors.fill: parent
    }
}
