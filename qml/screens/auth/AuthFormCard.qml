import QtQuick
import HalvoVPN

// The raised white card that holds a form, with a soft shadow for its elevation; inside an
// inner margin of wp(4) its fields scroll vertically (bouncing at the ends) and its footer (what
// the user presses) follows them, kept in view at the card's bottom while the fields scroll.
Item {
    id: card

    default property alias content: column.data
    property alias footer: footerColumn.data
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
        x: card.margin
        y: card.margin
        // The scroll cue runs in the right margin, beside the fields.
        width: card.width - card.margin
        sideRoom: card.margin
        height: Math.max(0, Math.min(column.height + topMargin, card.height - 2 * card.margin - footerColumn.height))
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

    Column {
        id: footerColumn
        objectName: "formFooter"
        x: card.margin
        y: scroller.y + scroller.height
        width: card.width - 2 * card.margin
    }
}
