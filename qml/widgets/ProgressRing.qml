import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import HalvoVPN

// A turning progress ring of a given size, colour and stroke.
BusyIndicator {
    id: ring

    property color color: "white"
    property real size: Responsive.wp(8)
    property real stroke: Math.max(2, size / 10)

    implicitWidth: size
    implicitHeight: size
    padding: 0
    contentItem: Item {
        implicitWidth: ring.size
        implicitHeight: ring.size

        // A scene-graph arc: no canvas texture, which shows as a black square until its first
        // paint (the loading view's first frame).
        Shape {
            anchors.fill: parent
            // The arc's edges are smoothed by multisampling where the renderer has it.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            ShapePath {
                strokeColor: ring.color
                strokeWidth: ring.stroke
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: ring.size / 2
                    centerY: ring.size / 2
                    radiusX: (ring.size - ring.stroke) / 2
                    radiusY: radiusX
                    startAngle: 0
                    sweepAngle: 270
                }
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
