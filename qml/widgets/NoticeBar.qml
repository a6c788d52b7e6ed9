import QtQuick
import HalvoVPN

// One notice as the notice host draws it (see Views.notice for the fields): an optional
// icon, the title and the text, an optional action button. A dismissible notice can be
// swiped away sideways.
Rectangle {
    id: bar

    property var notice: ({})

    readonly property bool hasIcon: (notice.iconCodePoint || 0) !== 0
    readonly property real inset: Responsive.wp(4)

    radius: notice.cornerRadiusWp !== undefined && notice.cornerRadiusWp !== null
            ? Responsive.wp(notice.cornerRadiusWp) : Responsive.wp(2)
    // Drawn opaque whatever the caller's colour: nothing beneath may read through the text.
    readonly property color tint: notice.background || AppTheme.noticeBackground
    color: AppTheme.withAlpha(tint, 1)
    implicitHeight: Math.max(column.implicitHeight, icon.height) + 2 * Responsive.hp(1.8)

    Icon {
        id: icon
        visible: bar.hasIcon
        codePoint: bar.notice.iconCodePoint || 0
        color: bar.notice.iconColor || AppTheme.textOnDark
        size: bar.notice.iconSizeWp ? Responsive.wp(bar.notice.iconSizeWp) : Responsive.wp(5)
        anchors.left: parent.left
        anchors.leftMargin: bar.inset
        anchors.verticalCenter: parent.verticalCenter
    }

    Column {
        id: column
        anchors.left: bar.hasIcon ? icon.right : parent.left
        anchors.leftMargin: bar.inset
        anchors.right: action.visible ? action.left : parent.right
        anchors.rightMargin: bar.inset
        anchors.verticalCenter: parent.verticalCenter
        spacing: Responsive.hp(0.4)

        AppText {
            objectName: "noticeTitle"
            width: parent.width
            visible: text !== ""
            text: bar.notice.title || ""
            color: bar.notice.textColor || AppTheme.textOnDark
            font.pixelSize: AppTheme.bodyLargeSize
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "noticeText"
            width: parent.width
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
        active: (bar.notice.actionLabel || "") !== ""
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
