import QtQuick
import HalvoVPN

// A country's flag by its two-letter code, cropped to the item's size; an unknown code or
// "XX" shows a neutral globe.
Item {
    id: flag

    property string countryCode: ""
    property color globeColor: AppTheme.textOnDark
    readonly property url source: Flags.source(countryCode)

    implicitWidth: Responsive.wp(6)
    implicitHeight: Responsive.wp(6)
    clip: true

    Image {
        anchors.fill: parent
        visible: flag.source.toString() !== ""
        source: flag.source
        sourceSize: Qt.size(Math.ceil(flag.width * 2), Math.ceil(flag.height * 2))
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }

    Icon {
        anchors.centerIn: parent
        visible: flag.source.toString() === ""
        name: "public"
        size: Math.min(flag.width, flag.height)
        color: flag.globeColor
    }
}
