import QtQuick
import HalvoVPN

// The header row of a step of the forgot-password dialog: the step's icon in a tinted box, its
// title, and the close icon at the right. The icons grow with the system's text scale, and a
// title too long for its line breaks between its words.
Item {
    id: header

    property int iconCodePoint: 0
    property string title: ""
    signal closeClicked()

    readonly property real iconSize: Responsive.textScaled(Responsive.mediumIcon())

    implicitHeight: Math.max(iconBox.height, titleText.implicitHeight, closeButton.implicitHeight)

    Rectangle {
        id: iconBox
        width: stepIcon.width + 2 * Responsive.textScaled(Responsive.wp(2))
        height: width
        radius: Responsive.wp(2)
        color: AppTheme.withAlpha(AppTheme.authAccent, 0.1)
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            id: stepIcon
            anchors.centerIn: parent
            codePoint: header.iconCodePoint
            size: header.iconSize
            color: AppTheme.authAccent
        }
    }
    AppText {
        id: titleText
        anchors.left: iconBox.right
        anchors.leftMargin: Responsive.wp(2)
        anchors.right: closeButton.left
        anchors.verticalCenter: parent.verticalCenter
        objectName: "stepTitle"
        text: header.title
        wrapMode: Text.WordWrap
        color: AppTheme.authAccent
        font.pixelSize: AppTheme.headingSize
        font.weight: Font.Bold
    }
    IconButton {
        id: closeButton
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        codePoint: 62878
        size: header.iconSize
        onClicked: header.closeClicked()
    }
}
