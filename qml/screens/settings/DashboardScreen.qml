import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "DashboardScreen"
}
