import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "ProfileScreen"
}
