import QtQuick
import HalvoVPN

// One page of the route stack: the route's screen, built when the page is, or the error view
// in its place when the screen cannot be built.
Item {
    id: page

    property string route: ""
    property url screen
    readonly property bool failed: builtScreen === null
    property Item builtScreen: null

    Component.onCompleted: {
        const component = Qt.createComponent(screen)
        if (component.status === Component.Ready)
            builtScreen = component.createObject(page, { width: Qt.binding(function() { return page.width }),
                                                         height: Qt.binding(function() { return page.height }) })
        if (builtScreen === null) {
            App.reportViewError(route + ": " + (component.status === Component.Error ? component.errorString()
                                                                                      : "the screen could not be built"))
            errorView.active = true
        }
    }

    Loader {
        id: errorView
        anchors.fill: parent
        active: false
        sourceComponent: ErrorView {}
    }
}
