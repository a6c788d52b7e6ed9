import QtQuick
import QtQuick.Shapes
import HalvoVPN

// A rounded box filled with a diagonal gradient, top-left to bottom-right, through four
// colours at 0, 0.4, 0.8 and 1.
Shape {
    id: box

    property var colors: [AppTheme.surface, AppTheme.surface, AppTheme.surface, AppTheme.surface]
    property real radius: 0

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: box.width; y2: box.height
            GradientStop { position: 0; color: box.colors[0] }
            GradientStop { position: 0.4; color: box.colors[1] }
            GradientStop { position: 0.8; color: box.colors[2] }
            GradientStop { position: 1; color: box.colors[3] }
        }
        startX: box.radius; startY: 0
        PathLine { x: box.width - box.radius; y: 0 }
        PathArc { x: box.width; y: box.radius; radiusX: box.radius; radiusY: box.radius }
        PathLine { x: box.width; y: box.height - box.radius }
        PathArc { x: box.width - box.radius; y: box.height; radiusX: box.radius; radiusY: box.radius }
        PathLine { x: box.radius; y: box.height }
        PathArc { x: 0; y: box.height - box.radius; radiusX: box.radius; radiusY: box.radius }
        PathLine { x: 0; y: box.radius }
        PathArc { x: box.radius; y: 0; radiusX: box.radius; radiusY: box.radius }
    }
}
