pragma Singleton
import QtQuick
import HalvoVPN.Core

// The text sizes, text styles and card shadow (sized through Responsive, so they follow the
// window and the system's text scale) and every colour more than one view shows, named by
// its role. A view takes its sizes and colours from here by name; one only a single view
// shows is a readonly property at the top of that view's file. A translucent variant is
// withAlpha(name, opacity).
QtObject {

    // Follows the system's light or dark setting.
    readonly property bool dark: SystemTheme.dark

    // The colour c at opacity a (c's own opacity is replaced).
    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Text sizes, smallest first, in whole pixels: rounded here, once, so that a size draws
    // the same whether a view sets it directly or hands it on through a property (a compiled
    // binding cuts a fraction off where the interpreter rounds it). The readable ones are the
    // same steps kept at the reading floor, for small text a user reads to act on.
    readonly property real miniSize: Math.round(Responsive.sp(9))
    readonly property real captionSize: Math.round(Responsive.sp(10))
    readonly property real footnoteSize: Math.round(Responsive.sp(11))
    readonly property real smallSize: Math.round(Responsive.sp(12))
    readonly property real compactSize: Math.round(Responsive.sp(13))
    readonly property real bodySize: Math.round(Responsive.sp(14))
    readonly property real bodyLargeSize: Math.round(Responsive.sp(15))
    readonly property real subtitleSize: Math.round(Responsive.sp(16))
    readonly property real cardTitleSize: Math.round(Responsive.sp(17))
    readonly property real titleSize: Math.round(Responsive.sp(18))
    readonly property real headingSize: Math.round(Responsive.sp(20))
    readonly property real displaySize: Math.round(Responsive.sp(22))
    readonly property real heroSize: Math.round(Responsive.sp(28))
    readonly property real readableCaptionSize: Math.round(Responsive.readableSp(10))
    readonly property real readableFootnoteSize: Math.round(Responsive.readableSp(11))

    // Scrolling areas and dialogs: the width of the scroll cue's handle (never a hairline), and
    // the dimmed edge a dialog leaves above and below it when it grows to hold its content.
    readonly property real scrollHandleWidth: Math.max(4, Responsive.wp(1))
    readonly property real dialogEdge: Math.round(Responsive.wp(4))

    // The line height of text that wraps to more than one line, so descenders clear the next
    // line (a view that sets its own keeps it).
    readonly property real readingLineHeight: 1.35

    // Text styles: {pixelSize, weight, color, letterSpacing}; AppText takes one as textStyle.
    readonly property var headingLarge: ({ pixelSize: heroSize, weight: 800, color: textOnDark, letterSpacing: -0.5 })
    readonly property var headingMedium: ({ pixelSize: headingSize, weight: 700, color: accent, letterSpacing: -0.3 })
    readonly property var headingSmall: ({ pixelSize: subtitleSize, weight: 700, color: accent, letterSpacing: -0.3 })
    readonly property var bodyMedium: ({ pixelSize: bodySize, weight: 400, color: textSecondary, letterSpacing: 0 })
    readonly property var caption: ({ pixelSize: captionSize, weight: 400, color: textCaption, letterSpacing: 0 })

    // Two shadows, drawn in this order: {color, blurRadius, offsetY}.
    readonly property var cardShadow: [
        { color: withAlpha(brand, 0.1), blurRadius: Responsive.wp(5), offsetY: Responsive.hp(1) },
        { color: withAlpha(shadow, 0.05), blurRadius: Responsive.wp(10), offsetY: Responsive.hp(2) }
    ]

    // The brand: dark blue (title bars, buttons, the top of the dark backgrounds), its
    // lighter blue (gradient ends, icons, headings) and the near-black the backgrounds fade to.
    readonly property color brand: "#1E3A8A"
    readonly property color accent: "#3B82F6"
    readonly property color backgroundDeep: "#0F172A"

    // States: green for connected, active and done; amber for waiting, expiring and coins;
    // red for disconnected, expired and destructive actions; grey for a switch that is off.
    readonly property color success: "#10B981"
    readonly property color caution: "#F59E0B"
    readonly property color danger: "#EF4444"
    readonly property color warning: "#E48348"
    readonly property color inactive: "#9E9E9E"

    // Text and icons on the dark screens, and the white surfaces (cards, dialogs, light
    // buttons) they sit beside.
    readonly property color textOnDark: "#FFFFFF"
    readonly property color textCaption: "#F3F4F6"
    readonly property color surface: "#FFFFFF"

    // Frosted glass on the dark screens: white at a low opacity, with its usual fill and border.
    readonly property color glass: "#FFFFFF"
    readonly property color glassFill: withAlpha(glass, 0.1)
    readonly property color glassBorder: withAlpha(glass, 0.2)

    // Text on white surfaces, darkest first, and the grey of a control that stays back.
    readonly property color textPrimary: "#1F2937"
    readonly property color textBody: "#374151"
    readonly property color textSecondary: "#6B7280"
    readonly property color textMuted: "#9CA3AF"
    readonly property color neutral: "#6B7280"

    // Black as ink on white (at the opacities of primary, secondary and hint text) and as
    // the colour of shadows.
    readonly property color ink: "#000000"
    readonly property color shadow: "#000000"

    // The sign-in screens' blue and its light tint.
    readonly property color authAccent: "#1976D2"
    readonly property color authAccentLight: "#E3F2FD"

    // Notices: the default bar and the green of a completed action.
    readonly property color noticeBackground: "#303030"
    readonly property color noticeSuccess: "#08813E"

    // Theme colours, for the views that take theirs from the light or dark theme.
    readonly property color primary: "#2196F3"
    readonly property color dialogBackground: dark ? "#424242" : surface
    readonly property color textOnSurface: dark ? textOnDark : withAlpha(ink, 0.87)
    readonly property color bodyText: dark ? withAlpha(textOnDark, 0.7) : withAlpha(ink, 0.6)
    readonly property color iconColor: dark ? textOnDark : withAlpha(ink, 0.54)
    readonly property color dimmer: withAlpha(shadow, 0.54)
}
