import QtQuick
import QtQuick.Layouts
import HalvoVPN

// "Are you sure you want to logout?"; a click outside closes it like "Cancel".
DialogBase {
    id: dialog

    implicitWidth: Responsive.dialogWp(85)
    implicitHeight: body.implicitHeight + 2 * Responsive.wp(5)

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Responsive.wp(5)
        spacing: Responsive.hp(2)

        RowLayout {
            spacing: Responsive.wp(2)
            Icon { name: "logout"; size: Responsive.sp(20); color: AppTheme.danger }
            AppText {
                text: "Logout"
                color: AppTheme.danger
                font.pixelSize: AppTheme.titleSize
                font.weight: Font.Bold
            }
        }
        AppText {
            Layout.fillWidth: true
            text: "Are you sure you want to logout?"
            color: AppTheme.bodyText
            font.pixelSize: AppTheme.compactSize
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: Responsive.wp(3)
            TextLinkButton {
                objectName: "logoutCancel"
                text: "Cancel"
                textColor: AppTheme.textSecondary
                Layout.alignment: Qt.AlignVCenter
                onClicked: dialog.goBack()
            }
            AppButton {
                objectName: "logoutConfirm"
                text: "Logout"
                fill: AppTheme.danger
                fontSize: AppTheme.compactSize
                onClicked: {
                    if (App.authController)
                        App.authController.startLogout()
                    Views.notify({ title: "Logged Out", text: "You have been successfully logged out",
                                   background: AppTheme.noticeSuccess, textColor: AppTheme.textOnDark, durationMs: 2000 })
                    dialog.close()
                }
            }
        }
    }
}
