import QtQuick
import HalvoVPN

// One notice as the notice host draws it (see Views.notice for the fields): an optional
// icon, the title and the text, an optional action button. A dismissible notice can be
// swiped away sideways.
Rectangle {
    id: bar

    property var notice: ({})

    readonly property bool hasIcon: (notice.iconCodePoint || 0) !== 0
    // Laid out from the notice's fields, not from what is shown: a bar kept hidden to measure
    // a notice's height lays out as a shown one.
    readonly property bool hasTitle: (notice.title || "") !== ""
    readonly property bool hasAction: (notice.actionLabel || "") !== ""
    // The icon and the room around the words grow with the system's text scale.
    readonly property real inset: Responsive.textScaled(Responsive.wp(4))

    radius: notice.cornerRadiusWp !== undefined && notice.cornerRadiusWp !== null
            ? Responsive.wp(notice.cornerRadiusWp) : Responsive.wp(2)
    // Drawn opaque whatever the caller's colour: nothing beneath may read through the text.
    readonly property color tint: notice.background || AppTheme.noticeBackground
    color: AppTheme.withAlpha(tint, 1)
    implicitHeight: Math.max(column.implicitHeight, icon.height) + 2 * Responsive.hp(1.2)

    Icon {
        id: icon
        visible: bar.hasIcon
        codePoint: bar.notice.iconCodePoint || 0
        color: bar.notice.iconColor || AppTheme.textOnDark
        size: Responsive.textScaled(bar.notice.iconSizeWp ? Responsive.wp(bar.notice.iconSizeWp) : Responsive.wp(5))
        anchors.left: parent.left
        anchors.leftMargin: bar.inset
        anchors.verticalCenter: parent.verticalCenter
    }

    // Title and text on one line where both fit, the text below the title otherwise: a
    // notice covers as little of the screen as its words allow.
    Item {
        id: column
        anchors.left: bar.hasIcon ? icon.right : parent.left
        anchors.leftMargin: bar.inset
        anchors.right: bar.hasAction ? action.left : parent.right
        anchors.rightMargin: bar.inset
        anchors.verticalCenter: parent.verticalCenter
        readonly property real gap: Responsive.wp(2)
        // Whole pixels and one to spare: a line laid out exactly at its measured advance may
        // still break before its last letter.
        readonly property real titleLine: Math.ceil(titleMetrics.advanceWidth) + 1
        readonly property bool oneLine: !bar.hasTitle
            || titleLine + gap + Math.ceil(textMetrics.advanceWidth) + 1 <= width
        implicitHeight: !bar.hasTitle ? message.implicitHeight
            : oneLine ? Math.max(title.implicitHeight, message.y + message.implicitHeight)
            : message.y + message.implicitHeight

        TextMetrics { id: titleMetrics; font: title.font; text: title.text }
        TextMetrics { id: textMetrics; font: message.font; text: message.text }

        AppText {
            id: title
            objectName: "noticeTitle"
            width: column.oneLine ? Math.min(column.titleLine, parent.width) : parent.width
            visible: bar.hasTitle
            text: bar.notice.title || ""
            color: bar.notice.textColor || AppTheme.textOnDark
            font.pixelSize: AppTheme.bodyLargeSize
            font.weight: Font.Bold
            wrapMode: column.oneLine ? Text.NoWrap : Text.Wrap
        }
        AppText {
            id: message
            objectName: "noticeText"
            x: bar.hasTitle && column.oneLine ? title.width + column.gap : 0
            // On one line the text shares the title's baseline.
            y: !bar.hasTitle ? 0
               : column.oneLine ? title.baselineOffset - baselineOffset
               : title.height + Responsive.hp(0.4)
            width: parent.width - x
            text: bar.notice.text || ""
            color: bar.notice.textColor || AppTheme.textOnDark
            font.pixelSize: AppTheme.compactSize
            wrapMode: Text.Wrap
        }
    }

    // The action's button, only for a notice that has one.
    Loader {
        id: action
        objectName: "noticeAction"
        active: bar.hasAction
        visible: active
        anchors.right: parent.right
        anchors.rightMargin: bar.inset / 2
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: TextLinkButton {
            text: bar.notice.actionLabel || ""
            textColor: bar.notice.textColor || AppTheme.textOnDark
            fontWeight: Font.Bold
            onClicked: Views.runNoticeAction()
        }
    }

    DragHandler {
        enabled: bar.notice.dismissible !== false
        yAxis.enabled: false
        onActiveChanged: {
            if (!active) {
                if (Math.abs(bar.x - bar.restX) > bar.width / 3)
                    Views.closeNotice()
                else
                    bar.x = Qt.binding(function() { return bar.restX })
            }
        }
    }
    property real restX: 0
}
