import QtQuick
import HalvoVPN

// "Disconnect Device?": closes with true for "Disconnect", false for "Cancel".
DialogBase {
    id: dialog

    property string title: ""
    property string text: ""

    implicitHeight: content.implicitHeight + Responsive.wp(12)

    Column {
        id: content
        x: Responsive.wp(6)
        y: Responsive.wp(6)
        width: parent.width - 2 * x
        spacing: Responsive.hp(2)

        AppText {
            width: parent.width
            text: dialog.title
            font.pixelSize: AppTheme.titleSize
            font.weight: Font.Bold
        }
        AppText {
            width: parent.width
            text: dialog.text
            color: AppTheme.bodyText
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: Responsive.wp(3)
            TextLinkButton {
                text: "Cancel"
                textColor: AppTheme.textSecondary
                anchors.verticalCenter: parent.verticalCenter
                onClicked: dialog.goBack()
            }
            AppButton {
                text: "Disconnect"
                fill: AppTheme.danger
                onClicked: dialog.close(true)
            }
        }
    }
}
