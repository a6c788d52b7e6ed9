import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "HomeScreen"
}
