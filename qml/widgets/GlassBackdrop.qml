import QtQuick
import Qt5Compat.GraphicalEffects as Effects
import HalvoVPN

// What the glass in front of an item shows through it: a copy of that item blurred with a
// Gaussian blur of sigma 10, made once and made again only when the item's size or content
// changes, so a frame costs each glass panel one textured quad. A screen offers one to the
// glass on it as its glassBackdrop property (FrostedGlass finds it).
// live: false takes the copy once, and again at refresh() and at a change of size, for an
// item that animates (the screen under a dialog). tint lies over the copy (the dimmer under a
// dialog). The software renderer draws no blur: there blurred is null.
Item {
    id: backdrop

    property Item source: null
    property bool live: true
    property color tint: "transparent"
    readonly property bool blurs: source !== null && GraphicsInfo.api !== GraphicsInfo.Software
    // A texture provider of the source's size, or null.
    readonly property Item blurred: blurs ? blurLoader.item : null

    function refresh() {
        if (blurLoader.item)
            blurLoader.item.capture.scheduleUpdate()
    }

    Loader {
        id: blurLoader
        active: backdrop.blurs
        sourceComponent: Item {
            property alias capture: capture
            width: backdrop.source.width
            height: backdrop.source.height
            visible: false
            layer.enabled: true

            ShaderEffectSource {
                id: capture
                anchors.fill: parent
                sourceItem: backdrop.source
                live: backdrop.live
                onWidthChanged: if (!live) scheduleUpdate()
                onHeightChanged: if (!live) scheduleUpdate()
            }
            Effects.GaussianBlur {
                anchors.fill: parent
                source: capture
                deviation: 10
                radius: 20
                samples: 41
            }
        }
    }
}
