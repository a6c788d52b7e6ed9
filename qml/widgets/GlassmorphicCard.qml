import QtQuick
import QtQuick.Shapes
import HalvoVPN

// The frosted-glass card: an outer margin of wp(2), rounded corners that clip everything
// inside, the background behind the card blurred (sigma 10), a diagonal white gradient with
// a light border, then the content inside padding. The blur is that of the screen's
// glassBackdrop; without one, or under the software renderer (which draws no blur), a light
// tint stands in for it.
Item {
    id: card

    default property alias content: contentArea.data
    property var padding: ({ left: 0, top: 0, right: 0, bottom: 0 })
    property alias backdrop: glass.backdrop

    readonly property real outerMargin: Responsive.wp(2)
    readonly property real radius: Responsive.borderRadius()
    readonly property bool blurs: glass.blurs

    implicitWidth: contentArea.childrenRect.width + padding.left + padding.right + 2 * outerMargin
    implicitHeight: contentArea.childrenRect.height + padding.top + padding.bottom + 2 * outerMargin

    FrostedGlass {
        id: glass
        anchors.fill: parent
        anchors.margins: card.outerMargin
        radius: card.radius

        Rectangle {
            anchors.fill: parent
            visible: !card.blurs
            radius: card.radius
            color: AppTheme.withAlpha(AppTheme.glass, 0.06)
        }

        // The border's stroke lies inside the clip: its path runs half a stroke in from the edge.
        Shape {
            id: face
            anchors.fill: parent
            readonly property real stroke: Responsive.wp(0.4)
            readonly property real inset: stroke / 2
            readonly property real corner: Math.max(0, card.radius - inset)
            readonly property real rightEdge: glass.width - inset
            readonly property real bottomEdge: glass.height - inset
            ShapePath {
                strokeColor: AppTheme.glassBorder
                strokeWidth: face.stroke
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: glass.width; y2: glass.height
                    GradientStop { position: 0; color: AppTheme.withAlpha(AppTheme.glass, 0.15) }
                    GradientStop { position: 1; color: AppTheme.withAlpha(AppTheme.glass, 0.05) }
                }
                startX: face.inset + face.corner; startY: face.inset
                PathLine { x: face.rightEdge - face.corner; y: face.inset }
                PathArc { x: face.rightEdge; y: face.inset + face.corner; radiusX: face.corner; radiusY: face.corner }
                PathLine { x: face.rightEdge; y: face.bottomEdge - face.corner }
                PathArc { x: face.rightEdge - face.corner; y: face.bottomEdge; radiusX: face.corner; radiusY: face.corner }
                PathLine { x: face.inset + face.corner; y: face.bottomEdge }
                PathArc { x: face.inset; y: face.bottomEdge - face.corner; radiusX: face.corner; radiusY: face.corner }
                PathLine { x: face.inset; y: face.inset + face.corner }
                PathArc { x: face.inset + face.corner; y: face.inset; radiusX: face.corner; radiusY: face.corner }
            }
        }

        Item {
            id: contentArea
            anchors.fill: parent
            anchors.leftMargin: card.padding.left
            anchors.topMargin: card.padding.top
            anchors.rightMargin: card.padding.right
            anchors.bottomMargin: card.padding.bottom
        }
    }
}
