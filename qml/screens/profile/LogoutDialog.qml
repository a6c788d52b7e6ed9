import QtQuick
import HalvoVPN

// The sign-out confirmation: "Logout" starts the sign-out and says so at once.
DialogBase {
    id: dialog

    implicitHeight: content.implicitHeight + Responsive.wp(12)

    Column {
        id: content
        x: Responsive.wp(6)
        y: Responsive.wp(6)
        width: parent.width - 2 * x
        spacing: Responsive.hp(2)

        Row {
            spacing: Responsive.wp(2)
            Icon {
                size: Responsive.sp(22)
                name: "logout"
                color: "#EF4444"
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: "Logout"
                color: "#EF4444"
                font.pixelSize: Responsive.sp(18)
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        AppText {
            width: parent.width
            text: "Are you sure you want to logout?"
            color: AppTheme.bodyText
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: Responsive.wp(3)
            TextLinkButton {
                text: "Cancel"
                textColor: "#6B7280"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: dialog.goBack()
            }
            AppButton {
                objectName: "confirmLogout"
                text: "Logout"
                fill: "#EF4444"
                onClicked: {
                    dialog.close(true)
                    if (App.authController)
                        App.authController.startLogout()
                    Views.notify({ title: "Logged Out", text: "You have been successfully logged out",
                                   background: "#08813E", durationMs: 2000 })
                }
            }
        }
    }
}
