import QtQuick
import HalvoVPN

// A screen not built yet: its name on the client's background.
Rectangle {
    property string title: ""

    gradient: Gradient {
        GradientStop { position: 0; color: AppTheme.brand }
        GradientStop { position: 1; color: AppTheme.backgroundDeep }
    }

    AppText {
        anchors.centerIn: parent
        text: parent.title
        textStyle: AppTheme.headingMedium
        color: AppTheme.textOnDark
    }
}
