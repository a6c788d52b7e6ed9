import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "SupportScreen"
}
