import QtQuick

// An item kept over another one (its place, size, shown state and opacity), checked once a
// frame before the frame is drawn. The route page offers the item above its screen as
// pinLayer: a Pin moves there, so on a screen drawn into a cached layer what animates without
// end redraws only itself at each frame. Declare a Pin where no layout places it (not inside
// a Row, Column or layout).
Item {
    id: pin

    property Item target: null

    function _opacityOf(item) {
        let value = 1
        for (; item; item = item.parent)
            value *= item.opacity
        return value
    }
    function follow() {
        if (!target || !parent)
            return
        const place = target.mapToItem(parent, 0, 0)
        if (place.x !== x)
            x = place.x
        if (place.y !== y)
            y = place.y
        const shown = target.visible ? _opacityOf(target) / Math.max(_opacityOf(parent), 1e-6) : 0
        if (shown !== opacity)
            opacity = shown
    }

    width: target ? target.width : 0
    height: target ? target.height : 0
    visible: opacity > 0
    Component.onCompleted: {
        for (let item = parent; item; item = item.parent) {
            if (item.pinLayer !== undefined && item.pinLayer !== null) {
                parent = item.pinLayer
                break
            }
        }
        follow()
    }
    Connections {
        target: pin.Window.window
        function onAfterAnimating() { pin.follow() }
    }
}
