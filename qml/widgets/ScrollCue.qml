import QtQuick
import QtQuick.Controls
import HalvoVPN

// The vertical scroll bar of every scrolling area: while part of the content is hidden its
// handle stays in view (the style's own shows only while the area moves), so a user sees at
// once that there is more. Attach it as `ScrollBar.vertical: ScrollCue {}`; onLight for an
// area on a white surface. The bar takes `lane` at the area's right edge, or `reach` where
// that is wider (a margin beside the content), its handle keeping close to the content.
ScrollBar {
    id: bar

    property bool onLight: false
    property real reach: 0
    readonly property bool hides: size < 1
    readonly property real gap: Responsive.wp(1)
    readonly property real handleWidth: AppTheme.scrollHandleWidth
    readonly property real lane: gap + handleWidth + 2 * padding

    policy: hides ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    padding: Responsive.wp(0.5)
    width: Math.max(lane, reach)
    leftPadding: gap + padding
    rightPadding: width - leftPadding - handleWidth

    contentItem: Rectangle {
        objectName: "scrollHandle"
        implicitWidth: bar.handleWidth
        implicitHeight: implicitWidth
        radius: width / 2
        visible: bar.hides
        color: bar.onLight ? AppTheme.withAlpha(AppTheme.ink, bar.pressed ? 0.5 : 0.3)
                           : AppTheme.withAlpha(AppTheme.glass, bar.pressed ? 0.75 : 0.5)
    }
}
