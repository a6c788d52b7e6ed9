pragma Singleton
import QtQuick
import HalvoVPN.Core

// The shared text styles and card shadow (sized through Responsive, so they follow the
// window) and the colours of the light and dark themes.
QtObject {
    function sp(x) { return ResponsiveState.revision, ResponsiveState.sp(x) }
    function wp(x) { return ResponsiveState.revision, ResponsiveState.wp(x) }
    function hp(x) { return ResponsiveState.revision, ResponsiveState.hp(x) }

    // Follows the system's light or dark setting.
    readonly property bool dark: SystemTheme.dark

    // Text styles: {pixelSize, weight, color, letterSpacing}; AppText takes one as textStyle.
    readonly property var headingLarge: ({ pixelSize: sp(28), weight: 800, color: "#FFFFFF", letterSpacing: -0.5 })
    readonly property var headingMedium: ({ pixelSize: sp(20), weight: 700, color: "#3B82F6", letterSpacing: -0.3 })
    readonly property var headingSmall: ({ pixelSize: sp(16), weight: 700, color: "#3B82F6", letterSpacing: -0.3 })
    readonly property var bodyMedium: ({ pixelSize: sp(14), weight: 400, color: "#6B7280", letterSpacing: 0 })
    readonly property var caption: ({ pixelSize: sp(10), weight: 400, color: "#F3F4F6", letterSpacing: 0 })

    // Two shadows, drawn in this order: {color, blurRadius, offsetY}.
    readonly property var cardShadow: [
        { color: Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.1), blurRadius: wp(5), offsetY: hp(1) },
        { color: Qt.rgba(0, 0, 0, 0.05), blurRadius: wp(10), offsetY: hp(2) }
    ]

    // Theme colours, for the views that take theirs from the theme.
    readonly property color primary: "#2196F3"
    readonly property color dialogBackground: dark ? "#424242" : "#FFFFFF"
    readonly property color textOnSurface: dark ? "#FFFFFF" : Qt.rgba(0, 0, 0, 0.87)
    readonly property color bodyText: dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.6)
    readonly property color iconColor: dark ? "#FFFFFF" : Qt.rgba(0, 0, 0, 0.54)
    readonly property color dimmer: Qt.rgba(0, 0, 0, 0.54)
}
