import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "AuthScreen"
}
