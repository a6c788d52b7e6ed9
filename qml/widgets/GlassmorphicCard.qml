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

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: AppTheme.glassBorder
                strokeWidth: Responsive.wp(0.4)
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: glass.width; y2: glass.height
                    GradientStop { position: 0; color: AppTheme.withAlpha(AppTheme.glass, 0.15) }
                    GradientStop { position: 1; color: AppTheme.withAlpha(AppTheme.glass, 0.05) }
                }
                startX: card.radius; startY: 0
                PathLine { x: glass.width - card.radius; y: 0 }
                PathArc { x: glass.width; y: card.radius; radiusX: card.radius; radiusY: card.radius }
                PathLine { x: glass.width; y: glass.height - card.radius }
                PathArc { x: glass.width - card.radius; y: glass.height; radiusX: card.radius; radiusY: card.radius }
                PathLine { x: card.radius; y: glass.height }
                PathArc { x: 0; y: glass.height - card.radius; radiusX: card.radius; radiusY: card.radius }
                PathLine { x: 0; y: card.radius }
                PathArc { x: card.radius; y: 0; radiusX: card.radius; radiusY: card.radius }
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
