import QtQuick
import HalvoVPN

// "/dashboard": the way to support and settings.
Item {
    AccountBackground { anchors.fill: parent }

    ScreenTitleBar {
        id: titleBar
        width: parent.width
        title: "Dashboard"
    }

    Column {
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Responsive.sideInset(4)
        anchors.rightMargin: Responsive.sideInset(4)
        anchors.topMargin: Responsive.hp(3)
        spacing: Responsive.hp(2)

        MenuEntry {
            width: parent.width
            title: "Support & Help"
            subtitle: "Customer Service and Supports"
            iconName: "support_agent"
            onClicked: Views.push("/supports")
        }
        MenuEntry {
            width: parent.width
            title: "Settings"
            subtitle: "VPN settings and preferences"
            iconName: "settings"
            onClicked: Views.push("/settings")
        }
    }
}
