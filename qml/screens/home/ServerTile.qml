import QtQuick
import HalvoVPN

// One server of the grid: its flag and label, green while selected, a star on a private
// server, dimmed while the VPN is active for a signed-in user.
Rectangle {
    id: tile

    property var server: null // {serverId, countryCode, displayName, isPrivate}
    property bool selected: false
    property bool dimmed: false
    signal tapped()

    objectName: "serverTile"
    radius: Responsive.wp(2.5)
    color: selected ? AppTheme.withAlpha(AppTheme.success, 0.2) : AppTheme.glassFill
    border.color: selected ? AppTheme.withAlpha(AppTheme.success, 0.4) : AppTheme.withAlpha(AppTheme.glass, 0.1)
    border.width: selected ? 1.5 : 1
    opacity: dimmed ? 0.5 : 1

    Column {
        anchors.centerIn: parent
        width: parent.width - Responsive.wp(2)
        spacing: Responsive.hp(0.6)
        Flag {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Responsive.wp(6)
            height: Responsive.wp(6)
            countryCode: tile.server ? tile.server.countryCode : "XX"
        }
        AppText {
            objectName: "tileLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.server ? tile.server.displayName : ""
            color: AppTheme.textOnDark
            font.pixelSize: AppTheme.miniSize
            elide: Text.ElideRight
            elidesByDesign: true
            maximumLineCount: 1
        }
    }
    AppText {
        objectName: "privateBadge"
        visible: tile.server !== null && tile.server.isPrivate
        x: -Responsive.wp(1)
        y: -Responsive.wp(1.5)
        text: "⭐"
        font.pixelSize: AppTheme.captionSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.tapped()
    }
}
