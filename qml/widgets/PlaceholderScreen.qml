import QtQuick
import HalvoVPN

// A screen not built yet: its name on the client's background.
Rectangle {
    property string title: ""

    gradient: Gradient {
        GradientStop { position: 0; color: "#1E3A8A" }
        GradientStop { position: 1; color: "#0F172A" }
    }

    AppText {
        anchors.centerIn: parent
        text: parent.title
        textStyle: AppTheme.headingMedium
        color: "white"
    }
}
