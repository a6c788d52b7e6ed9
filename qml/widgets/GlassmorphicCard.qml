import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import HalvoVPN

// The frosted-glass card: an outer margin of wp(2), rounded corners, the backdrop behind the
// card blurred (sigma 10), a diagonal white gradient with a light border, then the content
// inside padding. backdrop is the item the card sits on; without one, or under the software
// renderer (which draws no blur), a light tint stands in for the blur.
Item {
    id: card

    default property alias content: contentArea.data
    property var padding: ({ left: 0, top: 0, right: 0, bottom: 0 })
    property Item backdrop: null

    readonly property real outerMargin: Responsive.wp(2)
    readonly property real radius: Responsive.borderRadius()
    readonly property bool blurs: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: contentArea.childrenRect.width + padding.left + padding.right + 2 * outerMargin
    implicitHeight: contentArea.childrenRect.height + padding.top + padding.bottom + 2 * outerMargin

    Item {
        id: frame
        anchors.fill: parent
        anchors.margins: card.outerMargin

        Loader {
            anchors.fill: parent
            active: card.blurs
            sourceComponent: Item {
                id: blurred
                property rect area: Qt.rect(0, 0, frame.width, frame.height)

                function follow() {
                    const at = frame.mapToItem(card.backdrop, 0, 0)
                    area = Qt.rect(at.x, at.y, frame.width, frame.height)
                }
                Component.onCompleted: follow()
                Connections {
                    target: card
                    function onXChanged() { blurred.follow() }
                    function onYChanged() { blurred.follow() }
                    function onWidthChanged() { blurred.follow() }
                    function onHeightChanged() { blurred.follow() }
                }

                layer.enabled: true
                layer.effect: Effects.OpacityMask {
                    maskSource: Rectangle { width: frame.width; height: frame.height; radius: card.radius }
                }

                ShaderEffectSource {
                    id: behind
                    anchors.fill: parent
                    sourceItem: card.backdrop
                    sourceRect: blurred.area
                    visible: false
                }
                Effects.GaussianBlur {
                    anchors.fill: parent
                    source: behind
                    deviation: 10
                    radius: 20
                    samples: 41
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: !card.blurs
            radius: card.radius
            color: Qt.rgba(1, 1, 1, 0.06)
        }

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.2)
                strokeWidth: Responsive.wp(0.4)
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: frame.width; y2: frame.height
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.15) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.05) }
                }
                startX: card.radius; startY: 0
                PathLine { x: frame.width - card.radius; y: 0 }
                PathArc { x: frame.width; y: card.radius; radiusX: card.radius; radiusY: card.radius }
                PathLine { x: frame.width; y: frame.height - card.radius }
                PathArc { x: frame.width - card.radius; y: frame.height; radiusX: card.radius; radiusY: card.radius }
                PathLine { x: card.radius; y: frame.height }
                PathArc { x: 0; y: frame.height - card.radius; radiusX: card.radius; radiusY: card.radius }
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
