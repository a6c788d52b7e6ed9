import QtQuick
import HalvoVPN

// A white card of the profile with a heading; its rows go in as children.
Rectangle {
    id: card

    property string title: ""
    property string iconName: ""
    property color tint: "#1E3A8A"
    default property alias rows: rowColumn.data

    implicitHeight: content.implicitHeight + Responsive.wp(8)
    radius: Responsive.borderRadius()
    color: Qt.tint("white", Qt.rgba(tint.r, tint.g, tint.b, 0.06))

    Column {
        id: content
        x: Responsive.wp(4)
        y: Responsive.wp(4)
        width: parent.width - 2 * x
        spacing: Responsive.hp(1.5)
        Row {
            spacing: Responsive.wp(2)
            Icon {
                size: Responsive.sp(22)
                name: card.iconName
                color: card.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: card.title
                color: "#1F2937"
                font.pixelSize: Responsive.sp(17)
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Column {
            id: rowColumn
            width: parent.width
            spacing: Responsive.hp(1.2)
        }
    }
}
