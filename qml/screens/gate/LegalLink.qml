import QtQuick
import HalvoVPN

// An underlined light-blue link of the disclosure's legal section.
AppText {
    id: link
    readonly property color linkColor: "#DBEAFE"

    signal clicked()

    font.pixelSize: Responsive.getModalLegalFontSize()
    font.underline: true
    font.weight: Font.DemiBold
    color: link.linkColor

    MouseArea {
        anchors.fill: parent
        anchors.margins: -Responsive.wp(1)
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
