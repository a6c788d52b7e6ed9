import QtQuick
import QtQuick.Controls
import HalvoVPN

// A turning progress ring of a given size, colour and stroke.
BusyIndicator {
    id: ring

    property color color: AppTheme.textOnDark
    property real size: Responsive.wp(8)
    property real stroke: Math.max(2, size / 10)

    implicitWidth: size
    implicitHeight: size
    padding: 0
    contentItem: Item {
        implicitWidth: ring.size
        implicitHeight: ring.size

        Canvas {
            id: arc
            anchors.fill: parent
            renderStrategy: Canvas.Cooperative
            // Its texture is black until the first paint: shown only from then on.
            property bool drawn: false
            opacity: drawn ? 1 : 0
            onPainted: drawn = true
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = ring.stroke
                ctx.lineCap = "round"
                ctx.strokeStyle = ring.color
                ctx.beginPath()
                const r = (Math.min(width, height) - ring.stroke) / 2
                ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
                ctx.stroke()
            }
            onWidthChanged: requestPaint()
            Connections {
                target: ring
                function onColorChanged() { arc.requestPaint() }
                function onStrokeChanged() { arc.requestPaint() }
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: ring.running && ring.visible
        }
    }
}
