import QtQuick

// The root view until the application shell with its routes takes its place.
Rectangle {
    color: "#0B1533"

    Text {
        anchors.centerIn: parent
        text: "HalvoVPN"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
        font.bold: true
    }
}
