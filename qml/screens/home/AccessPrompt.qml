import QtQuick
import QtQuick.Layouts
import HalvoVPN

// The shared look of the sign-in and upgrade prompts: a close button, a round badge, the
// title, an amber tagline, the message, four benefit tiles and "Later" beside the way on.
DialogBase {
    id: prompt

    property string title: ""
    property string tagline: ""
    property string message: ""
    property int badgeCodePoint: 0
    property color badgeFrom: AppTheme.brand
    property color badgeTo: AppTheme.accent
    property real titleSize: AppTheme.subtitleSize
    property var benefits: []
    property string actionText: ""
    signal action()

    implicitWidth: Responsive.dialogWp(88)
    implicitHeight: body.implicitHeight + 2 * Responsive.wp(5)
    radius: Responsive.wp(5)

    IconButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Responsive.wp(2)
        codePoint: 62878
        size: Responsive.wp(5)
        onClicked: prompt.goBack()
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Responsive.wp(5)
        spacing: Responsive.hp(1.2)

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: Responsive.wp(16)
            height: width
            radius: width / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: prompt.badgeFrom }
                GradientStop { position: 1; color: prompt.badgeTo }
            }
            Icon {
                anchors.centerIn: parent
                codePoint: prompt.badgeCodePoint
                size: Responsive.wp(8)
                color: AppTheme.textOnDark
            }
        }
        AppText {
            objectName: "promptTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: prompt.title
            font.pixelSize: prompt.titleSize
            font.weight: Font.Bold
            elide: Text.ElideRight
            elidesByDesign: true
            maximumLineCount: 1
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: prompt.tagline
            color: AppTheme.caution
            font.pixelSize: AppTheme.smallSize
            font.weight: Font.DemiBold
        }
        AppText {
            objectName: "promptMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: prompt.message
            color: AppTheme.bodyText
            font.pixelSize: AppTheme.readableFootnoteSize
            wrapMode: Text.WordWrap
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            rowSpacing: Responsive.wp(2)
            columnSpacing: Responsive.wp(2)
            Repeater {
                model: prompt.benefits
                delegate: BenefitItem {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    emoji: modelData[0]
                    label: modelData[1]
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Responsive.hp(1)
            spacing: Responsive.wp(3)
            AppButton {
                objectName: "laterButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Later"
                outlined: true
                fill: AppTheme.dark ? AppTheme.textMuted : AppTheme.brand
                textColor: AppTheme.dark ? AppTheme.textOnDark : AppTheme.brand
                fontSize: AppTheme.smallSize
                // Closes the prompt itself, whatever notice is on display.
                onClicked: prompt.close()
            }
            AppButton {
                objectName: "actionButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: prompt.actionText
                fill: AppTheme.dark ? AppTheme.withAlpha(AppTheme.brand, 0.9) : AppTheme.brand
                fontSize: AppTheme.smallSize
                onClicked: {
                    // The way on is opened while this view still exists, and the prompt is
                    // gone before anything is drawn: going back from the next screen returns
                    // below the prompt, never to it.
                    prompt.action()
                    prompt.close()
                }
            }
        }
    }
}
