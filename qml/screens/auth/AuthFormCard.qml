import QtQuick
import HalvoVPN

// The raised white card that holds a form, with a soft shadow for its elevation; its content
// scrolls vertically (bouncing at the ends) inside an inner margin of wp(4).
Item {
    id: card

    default property alias content: column.data
    property real elevation: Responsive.wp(2)
    readonly property real radius: Responsive.wp(4)
    readonly property real margin: Responsive.wp(4)

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: card.elevation / 2
        anchors.bottomMargin: -card.elevation / 2
        radius: card.radius
        color: AppTheme.withAlpha(AppTheme.shadow, 0.12)
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: AppTheme.surface
    }

    ScrollArea {
        id: scroller
        objectName: "formScroller"
        anchors.fill: parent
        anchors.margins: card.margin
        // The scroll cue runs in the right margin, beside the fields.
        anchors.rightMargin: 0
        sideRoom: card.margin
        onLight: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        // Room above the first field for its floating label.
        topMargin: Responsive.hp(0.5)

        Column {
            id: column
            objectName: "formColumn"
            width: scroller.bodyWidth
        }
    }
}
