import QtQuick
import HalvoVPN
import "AddressBreaks.js" as AddressBreaks

// Shown after an accepted registration: asks the user to confirm the address before signing
// in. A tap outside does not close it; its button takes the go-back step (so a press while the
// registration's notice shows closes that notice first).
DialogBase {
    id: modal
    readonly property color infoBlue: "#1E88E5"
    readonly property color sentGreen: "#43A047"
    readonly property color hintGrey: "#616161"
    readonly property color tipFill: "#FFF8E1"
    readonly property color tipBorder: "#FFE082"
    readonly property color tipIcon: "#FFB300"
    readonly property color tipText: "#FF8F00"

    property string email: ""

    readonly property real margin: Responsive.wp(6)

    implicitHeight: heightFor(column.implicitHeight + actions.implicitHeight + 2 * margin, Responsive.dialogHp(85))

    // What a short window or a large text scale leaves no room for scrolls; the button stays.
    ScrollArea {
        id: scroller
        objectName: "verificationScroll"
        x: modal.margin
        y: modal.margin
        // The scroll cue runs in the right margin, beside the content.
        width: modal.width - modal.margin
        sideRoom: modal.margin
        height: modal.height - 2 * modal.margin - actions.height
        onLight: true

        Column {
            id: column
            width: scroller.bodyWidth

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: mailIcon.width + 2 * Responsive.wp(4)
                height: width
                radius: width / 2
                color: AppTheme.authAccentLight
                Icon {
                    id: mailIcon
                    anchors.centerIn: parent
                    codePoint: 62388
                    size: Responsive.wp(12)
                    color: modal.infoBlue
                }
            }
            AuthGap { height: Responsive.hp(2) }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Verify Your Email"
                color: AppTheme.authAccent
                font.pixelSize: AppTheme.headingSize
                font.weight: Font.Bold
            }
            AuthGap { height: Responsive.hp(1.5) }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Account created successfully!"
                color: modal.sentGreen
                font.pixelSize: AppTheme.subtitleSize
                font.weight: Font.DemiBold
            }
            AuthGap { height: Responsive.hp(1) }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.4
                text: "We've sent a verification email to:"
                color: modal.hintGrey
                font.pixelSize: AppTheme.bodySize
            }
            AppText {
                objectName: "verificationEmail"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.4
                text: AddressBreaks.breakable(modal.email)
                color: modal.infoBlue
                font.pixelSize: AppTheme.bodySize
                font.weight: Font.Bold
            }
            AuthGap { height: Responsive.hp(1.5) }
            Rectangle {
                width: parent.width
                height: instructions.implicitHeight + 2 * Responsive.wp(3)
                radius: Responsive.wp(2)
                color: modal.tipFill
                border.color: modal.tipBorder
                border.width: 1

                Column {
                    id: instructions
                    x: Responsive.wp(3)
                    y: Responsive.wp(3)
                    width: parent.width - 2 * Responsive.wp(3)
                    Row {
                        id: tipHeading
                        spacing: Responsive.wp(2)
                        Icon {
                            id: tipIcon
                            codePoint: 61709
                            size: Responsive.textScaled(Responsive.mediumIcon())
                            color: modal.tipIcon
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        AppText {
                            width: instructions.width - tipIcon.width - tipHeading.spacing
                            wrapMode: Text.Wrap
                            text: "Important Instructions:"
                            color: modal.tipText
                            font.pixelSize: AppTheme.bodySize
                            font.weight: Font.Bold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    AuthGap { height: Responsive.hp(0.5) }
                    AppText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        lineHeight: 1.3
                        color: modal.tipText
                        font.pixelSize: AppTheme.compactSize
                        text: "• Please verify your email before attempting to login\n"
                              + "• Check your junk/spam folder if you don't see our email\n"
                              + "• The verification link may take a few minutes to arrive"
                    }
                }
            }
        }
    }

    Column {
        id: actions
        x: modal.margin
        y: modal.height - modal.margin - height
        width: modal.width - 2 * modal.margin
        AuthGap { height: Responsive.hp(2.5) }
        AuthButton {
            objectName: "confirmButton"
            width: parent.width
            text: "OK, Got It!"
            fontSize: AppTheme.subtitleSize
            minimumHeight: Responsive.isMobile ? Responsive.hp(5.5) : Responsive.hp(6.5)
            labelPadding: Responsive.hp(3.5)
            onClicked: modal.goBack()
        }
    }
}
