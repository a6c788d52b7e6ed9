import QtQuick
import HalvoVPN

// A screen's title bar: a back arrow taking the go-back step, the centred title and, on the
// right, the screen's own actions. A title too long for one line between the buttons (a large
// text scale) breaks between its words and the bar grows to hold it; the route page keeps top
// notices below the bar.
Rectangle {
    id: bar

    property string title: ""
    property int titleWeight: Font.Bold
    default property alias actions: actionRow.data

    objectName: "titleBar"
    implicitHeight: Math.max(Responsive.titleBarHeight(), backButton.implicitHeight, actionRow.implicitHeight,
                             titleText.implicitHeight + 2 * Responsive.textScaled(Responsive.hp(1)))
    color: AppTheme.brand

    IconButton {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: Responsive.wp(1)
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow_back"
        size: Responsive.titleIconSize()
        color: AppTheme.textOnDark
        onClicked: Views.back()
    }

    AppText {
        id: titleText
        objectName: "screenTitle"
        anchors.centerIn: parent
        width: parent.width - 2 * Math.max(backButton.width, actionRow.width) - Responsive.wp(6)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: bar.title
        color: AppTheme.textOnDark
        font.pixelSize: AppTheme.titleSize
        font.weight: bar.titleWeight
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: Responsive.wp(1)
        anchors.verticalCenter: parent.verticalCenter
    }
}
