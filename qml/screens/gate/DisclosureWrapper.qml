import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "DisclosureWrapper"
}
