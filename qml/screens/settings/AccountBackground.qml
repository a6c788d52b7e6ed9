import QtQuick
import HalvoVPN

// The account screens' dark blue page.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.8) }
        GradientStop { position: 1; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0.8) }
    }
}
