import QtQuick
import QtQuick.Shapes
import HalvoVPN

// The pointer under the selected tab: a white triangle pointing down, its base along the top
// edge of its box, its tip at the middle of the bottom edge.
Shape {
    id: triangle

    implicitWidth: 16
    implicitHeight: 8

    ShapePath {
        fillColor: AppTheme.surface
        strokeColor: "transparent"
        strokeWidth: 0
        startX: triangle.width / 2
        startY: triangle.height
        PathLine { x: 0; y: 0 }
        PathLine { x: triangle.width; y: 0 }
        PathLine { x: triangle.width / 2; y: triangle.height }
    }
}
