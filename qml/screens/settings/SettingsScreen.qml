import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "SettingsScreen"
}
