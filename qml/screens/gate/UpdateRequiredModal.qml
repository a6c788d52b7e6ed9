import QtQuick
import HalvoVPN

// The update wall: nothing closes it (no close control, no outside click, no back action).
// Its button hands the update address to the system, or says where to look without one.
DialogBase {
    id: wall

    property QtObject gate: null
    property string minimumVersionName: ""
    property string message: ""

    readonly property real margin: Responsive.wp(6)

    width: Responsive.dialogWp(85)
    height: heightFor(content.implicitHeight + 2 * margin, Responsive.dialogHp(80))
    radius: Responsive.wp(5)
    color: "transparent"

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        // Opaque: no text of the view beneath may read through.
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.brand }
            GradientStop { position: 1; color: AppTheme.accent }
        }
    }

    // The scroll cue runs in the right margin, beside the content.
    ScrollArea {
        id: scroller
        anchors.fill: parent
        anchors.margins: wall.margin
        anchors.rightMargin: 0
        sideRoom: wall.margin

        Column {
            id: content
            width: scroller.bodyWidth
            spacing: 0

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Responsive.wp(20)
                height: width
                radius: width / 2
                color: AppTheme.surface
                Icon {
                    anchors.centerIn: parent
                    name: "refresh"
                    size: parent.width / 2
                    color: AppTheme.brand
                }
            }
            Item { width: 1; height: Responsive.hp(2) }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Update Required"
                font.pixelSize: AppTheme.headingSize
                font.weight: Font.ExtraBold
                color: AppTheme.textOnDark
            }
            Item { width: 1; height: Responsive.hp(0.5) }
            AppText {
                objectName: "versionLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Version " + wall.minimumVersionName + " or later"
                font.pixelSize: AppTheme.smallSize
                color: AppTheme.withAlpha(AppTheme.textOnDark, 0.75)
            }
            Item { width: 1; height: Responsive.hp(3) }
            Rectangle {
                width: parent.width
                height: messageText.implicitHeight + 2 * Responsive.wp(4)
                radius: Responsive.wp(3)
                color: AppTheme.glassFill
                border.color: AppTheme.glassBorder
                border.width: 1
                AppText {
                    id: messageText
                    objectName: "message"
                    anchors.centerIn: parent
                    width: parent.width - 2 * Responsive.wp(4)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: wall.message
                    font.pixelSize: AppTheme.compactSize
                    lineHeight: 1.6
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.95)
                }
            }
            Item { width: 1; height: Responsive.hp(3) }
            AppButton {
                objectName: "updateButton"
                width: parent.width
                text: "Update HalvoVPN Now"
                iconCodePoint: 58922
                fill: AppTheme.surface
                textColor: AppTheme.brand
                fontSize: AppTheme.bodySize
                onClicked: if (wall.gate) wall.gate.openStore()
            }
        }
    }
}
