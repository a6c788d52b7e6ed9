import QtQuick
import HalvoVPN

// A progress view that cannot be dismissed: a white rounded box with a ring and a text.
// Open it with the blocking options; the operation that opened it closes it by its id.
DialogBase {
    id: progress

    property string text: ""

    implicitWidth: content.implicitWidth + Responsive.wp(12)
    implicitHeight: content.implicitHeight + Responsive.wp(12)
    color: AppTheme.surface

    Column {
        id: content
        anchors.centerIn: parent
        spacing: Responsive.hp(2)
        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            color: AppTheme.brand
            size: Responsive.wp(10)
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: progress.text
            color: AppTheme.withAlpha(AppTheme.ink, 0.87)
            visible: text !== ""
        }
    }
}
