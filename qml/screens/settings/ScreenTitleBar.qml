import QtQuick
import HalvoVPN

// The account screens' title bar: a back arrow taking the go-back step, the centred title
// and, on the right, the screen's own actions.
Rectangle {
    id: bar

    property string title: ""
    default property alias actions: actionRow.data

    // Taller when a large text scale grows its buttons.
    implicitHeight: Math.max(Responsive.titleBarHeight(), backButton.implicitHeight, actionRow.implicitHeight)
    color: AppTheme.brand

    IconButton {
        id: backButton
        anchors.left: parent.left
        anchors.leftMargin: Responsive.wp(1)
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow_back"
        size: Responsive.titleIconSize()
        color: AppTheme.textOnDark
        onClicked: Views.back()
    }

    AppText {
        anchors.centerIn: parent
        width: parent.width - 2 * Math.max(backButton.width, actionRow.width) - Responsive.wp(6)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: bar.title
        color: AppTheme.textOnDark
        font.pixelSize: AppTheme.titleSize
        font.weight: Font.Bold
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: Responsive.wp(1)
        anchors.verticalCenter: parent.verticalCenter
    }
}
