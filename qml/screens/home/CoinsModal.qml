import QtQuick
import HalvoVPN

// The not-enough-coins dialog (placeholder until the home screen lands).
DialogBase {
    id: modal

    property int currentCoins: 0
    property int requiredCoins: 0

    Column {
        anchors.centerIn: parent
        spacing: Responsive.hp(2)
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "You have: " + modal.currentCoins + " | Need: " + modal.requiredCoins
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            onClicked: modal.close()
        }
    }
}
