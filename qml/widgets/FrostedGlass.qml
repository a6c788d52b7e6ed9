import QtQuick
import Qt5Compat.GraphicalEffects as Effects
import HalvoVPN

// A panel of frosted glass: what lies behind it blurred (the blurred copy of the backdrop,
// cut out where the panel lies), then its content, everything clipped to the rounded corners.
// The backdrop is that of the nearest enclosing item offering one as glassBackdrop. The clip
// is a layer drawn again only when something inside changes (what animates without end is
// best pinned above it, see Pin).
Item {
    id: glass

    default property alias content: inside.data
    property real radius: 0
    property GlassBackdrop backdrop: null
    readonly property bool blurs: backdrop !== null && backdrop.blurred !== null
    // The panel's place on the backdrop's source.
    property point at: Qt.point(0, 0)

    function _findBackdrop() {
        for (let item = glass.parent; item; item = item.parent)
            if (item.glassBackdrop !== undefined && item.glassBackdrop !== null)
                return item.glassBackdrop
        return null
    }
    function _follow() {
        if (!blurs)
            return
        const place = glass.mapToItem(backdrop.source, 0, 0)
        if (place.x !== at.x || place.y !== at.y)
            at = place
    }

    Component.onCompleted: {
        if (!backdrop)
            backdrop = _findBackdrop()
        _follow()
    }
    onBlursChanged: _follow()
    // The panel moves with the page (a flick, an entry animation, a layout): its place is
    // checked once a frame, before the frame is drawn.
    Connections {
        target: glass.blurs ? glass.Window.window : null
        function onAfterAnimating() { glass._follow() }
    }

    Item {
        id: clipped
        anchors.fill: parent
        // The software renderer draws neither blur nor masks: there the clip is square.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        clip: !layer.enabled
        layer.effect: Effects.OpacityMask { maskSource: mask }

        Item {
            anchors.fill: parent
            clip: true
            Loader {
                active: glass.blurs
                sourceComponent: ShaderEffect {
                    readonly property Item source: glass.backdrop.blurred
                    x: -glass.at.x
                    y: -glass.at.y
                    width: source.width
                    height: source.height
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            color: glass.blurs ? glass.backdrop.tint : "transparent"
            visible: color.a > 0
        }
        Item {
            id: inside
            anchors.fill: parent
        }
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: glass.radius
        visible: false
        layer.enabled: true
    }
}
