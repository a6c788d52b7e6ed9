import QtQuick
import HalvoVPN

// The e-mail verification dialog (placeholder until the account screens land).
DialogBase {
    id: modal

    property string email: ""

    Column {
        anchors.centerIn: parent
        spacing: Responsive.hp(2)
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Verify your email: " + modal.email
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "OK"
            onClicked: modal.goBack()
        }
    }
}
