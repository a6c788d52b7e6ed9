import QtQuick
import QtQuick.Window

Window {
    width: 450
    height: 800
    visible: true
    title: "HalvoVPN"
}
