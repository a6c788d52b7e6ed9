pragma Singleton
import QtQuick
import HalvoVPN.Core

// Sizes relative to the window (see ResponsiveUtils). Every function reads the state's
// revision, so a binding that calls one is evaluated again when the window's size or the
// text scale changes.
QtObject {
    readonly property real screenWidth: ResponsiveState.screenWidth
    readonly property real screenHeight: ResponsiveState.screenHeight
    readonly property real textScale: ResponsiveState.textScale
    readonly property bool isMobile: ResponsiveState.isMobile
    readonly property bool isTablet: ResponsiveState.isTablet
    readonly property bool isDesktop: ResponsiveState.isDesktop

    function wp(x) { return ResponsiveState.revision, ResponsiveState.wp(x) }
    function hp(x) { return ResponsiveState.revision, ResponsiveState.hp(x) }
    function sp(x) { return ResponsiveState.revision, ResponsiveState.sp(x) }
    // A small size of text a user reads to act on: kept at the reading floor.
    function readableSp(x) { return ResponsiveState.revision, ResponsiveState.readableSp(x) }
    // values: {all, horizontal, vertical, top, bottom}; gives {left, top, right, bottom}.
    function dynamicPadding(values) { return ResponsiveState.revision, ResponsiveState.dynamicPadding(values) }
    function smallIcon() { return ResponsiveState.revision, ResponsiveState.smallIcon() }
    function mediumIcon() { return ResponsiveState.revision, ResponsiveState.mediumIcon() }
    function largeIcon() { return ResponsiveState.revision, ResponsiveState.largeIcon() }
    function borderRadius() { return ResponsiveState.revision, ResponsiveState.borderRadius() }
    function smallGap() { return ResponsiveState.revision, ResponsiveState.smallGap() }
    function getAdaptiveSpacing(x) { return ResponsiveState.revision, ResponsiveState.getAdaptiveSpacing(x) }
    function getModalWidth() { return ResponsiveState.revision, ResponsiveState.getModalWidth() }
    function getModalMaxHeight() { return ResponsiveState.revision, ResponsiveState.getModalMaxHeight() }
    function getModalLogoSize() { return ResponsiveState.revision, ResponsiveState.getModalLogoSize() }
    function getModalLineHeight() { return ResponsiveState.revision, ResponsiveState.getModalLineHeight() }
    function getModalFontSize(x) { return ResponsiveState.revision, ResponsiveState.getModalFontSize(x) }
    function getModalTitleFontSize() { return ResponsiveState.revision, ResponsiveState.getModalTitleFontSize() }
    function getModalButtonFontSize() { return ResponsiveState.revision, ResponsiveState.getModalButtonFontSize() }
    function getModalLegalFontSize() { return ResponsiveState.revision, ResponsiveState.getModalLegalFontSize() }
    function getModalContentPadding() { return ResponsiveState.revision, ResponsiveState.getModalContentPadding() }
    function getModalMessagePadding() { return ResponsiveState.revision, ResponsiveState.getModalMessagePadding() }
    function getModalLegalPadding() { return ResponsiveState.revision, ResponsiveState.getModalLegalPadding() }
    function getModalButtonPadding() { return ResponsiveState.revision, ResponsiveState.getModalButtonPadding() }
    function getModalButtonVerticalPadding() { return ResponsiveState.revision, ResponsiveState.getModalButtonVerticalPadding() }
    function getModalButtonSpacing() { return ResponsiveState.revision, ResponsiveState.getModalButtonSpacing() }

    // Wide windows (tablet and desktop), sized as a phone window of the column's width: the
    // centred content column within available pixels, a screen's side margin (wp(x) inside
    // the column plus the room beside it), a
    // control's height from the window kept to a usable range, and a dialog's width wp(x)
    // and height hp(x) never below their size at the 700 x 900 reference window.
    function columnWidth(available) { return ResponsiveState.revision, ResponsiveState.columnWidth(available) }
    function sideInset(x) { return ResponsiveState.revision, ResponsiveState.sideInset(x) }
    function controlHeight(height) { return ResponsiveState.revision, ResponsiveState.controlHeight(height) }
    function dialogWp(x) { return ResponsiveState.revision, ResponsiveState.dialogWp(x) }
    function dialogHp(x) { return ResponsiveState.revision, ResponsiveState.dialogHp(x) }

    // A length beside text that grows with the system's text scale: the icons, check boxes
    // and inner paddings of a control, so its text keeps the room it has without a scale.
    function textScaled(x) { return x * textScale }

    // A screen's title bar: its icons' size, and its height with room for their round buttons
    // (an IconButton is 1.6 times its icon) at any text scale. Top notices show below it.
    function titleIconSize() { return Math.max(sp(22), 24) }
    function titleBarHeight() { return Math.max(hp(7), 48, titleIconSize() * 1.6) }
    // The height at the top of the window the shown screen keeps clear of top notices
    // beyond the title bar (its own header of buttons); 0 when it has none.
    property real noticeTopClear: 0
    // The rows a notice takes at the window's edge with its margins (set by the notice host): what
    // a screen keeps free of text where its notices show, and a dialog above itself.
    property real noticeLane: 0
    // The same for a short notice of a title and a sentence without an icon.
    property real shortNoticeLane: 0
    // Whether a notice is on display (set by the notice host).
    property bool noticeShowing: false
}
