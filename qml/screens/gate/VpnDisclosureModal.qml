import QtQuick
import HalvoVPN

// The VPN disclosure of a first run. It closes only through its buttons: "Accept & Continue"
// (the gate stores the acceptance and closes it) or "Not Now" (the program ends).
DialogBase {
    id: modal
    objectName: "disclosureModal"

    property QtObject gate: null

    width: Responsive.getModalWidth()
    height: heightFor(column.topPadding + header.height + middle.contentHeight + footer.height + column.bottomPadding,
                      Responsive.getModalMaxHeight())
    radius: Responsive.wp(4)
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

    // The message scrolls where the window is short; the legal links and the buttons stay in
    // view below it, so what "Accept & Continue" accepts is always on screen.
    Column {
        id: column
        anchors.fill: parent
        readonly property var pad: Responsive.getModalContentPadding()
        readonly property var buttonPad: Responsive.getModalButtonPadding()
        readonly property var legalPad: Responsive.getModalLegalPadding()
        // The logo keeps the room from the top edge that the buttons keep from the bottom one.
        topPadding: buttonPad.bottom
        bottomPadding: buttonPad.bottom
        spacing: 0

        Column {
            id: header
            width: parent.width

            Rectangle {
                id: logoCircle
                anchors.horizontalCenter: parent.horizontalCenter
                width: Responsive.getModalLogoSize()
                height: width
                radius: width / 2
                color: AppTheme.surface
                AppLogo {
                    id: logo
                    anchors.fill: parent
                    anchors.margins: parent.width / 8
                }
                Icon {
                    anchors.centerIn: parent
                    visible: logo.status === Image.Error
                    name: "vpn_lock"
                    size: Responsive.wp(12)
                    color: AppTheme.brand
                }
            }
            Item { width: 1; height: Responsive.hp(1.5) }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Secure VPN Connection"
                font.pixelSize: Responsive.getModalTitleFontSize()
                font.weight: Font.ExtraBold
                color: AppTheme.textOnDark
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: Responsive.hp(1.5) }
        }

        // The scroll cue runs in the content padding at the right.
        ScrollArea {
            id: middle
            objectName: "disclosureScroll"
            x: column.pad.left
            width: parent.width - column.pad.left
            sideRoom: column.pad.right
            height: Math.max(0, modal.height - column.topPadding - column.bottomPadding - header.height - footer.height)

            Rectangle {
                width: middle.bodyWidth
                readonly property var inset: Responsive.getModalMessagePadding()
                height: message.implicitHeight + inset.top + inset.bottom
                radius: Responsive.wp(3)
                color: AppTheme.glassFill
                border.color: AppTheme.glassBorder
                border.width: 1
                AppText {
                    id: message
                    objectName: "disclosureMessage"
                    anchors.centerIn: parent
                    width: parent.width - parent.inset.left - parent.inset.right
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: Responsive.getModalFontSize(12)
                    lineHeight: Responsive.getModalLineHeight()
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.95)
                    text: "HalvoVPN protects your internet connection through our secure VPN network. We encrypt your data and route it through our private servers to safeguard your online privacy and security.\n\n"
                          + "We only collect the minimal data needed to keep the service running smoothly. You can view the list of data collected by viewing our privacy policy as shown below.\n\n"
                          + "Your browsing activities remain completely private. We maintain a strict no-logging policy and never track or monitor your online activities.\n\n"
                          + "By continuing, you agree to use our VPN service as described in our legal documents below."
                }
            }
        }

        Column {
            id: footer
            width: parent.width

            Column {
                objectName: "legalSection"
                x: column.pad.left
                width: parent.width - column.pad.left - column.pad.right
                topPadding: column.legalPad.top
                bottomPadding: column.legalPad.bottom
                spacing: Responsive.hp(0.5)
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Read our legal documents:"
                    font.pixelSize: Responsive.getModalLegalFontSize()
                    color: AppTheme.withAlpha(AppTheme.textOnDark, 0.9)
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Responsive.wp(2)
                    LegalLink {
                        objectName: "termsLink"
                        text: "Terms of Service"
                        onClicked: Views.open("TermsDialog")
                    }
                    Rectangle {
                        width: 1
                        height: Responsive.getModalLegalFontSize() * 1.2
                        anchors.verticalCenter: parent.verticalCenter
                        color: AppTheme.withAlpha(AppTheme.glass, 0.5)
                    }
                    LegalLink {
                        objectName: "privacyLink"
                        text: "Privacy Policy"
                        onClicked: Views.open("PrivacyDialog")
                    }
                }
            }

            Row {
                id: buttons
                x: column.buttonPad.left
                width: parent.width - column.buttonPad.left - column.buttonPad.right
                spacing: Responsive.getModalButtonSpacing()
                readonly property real part: (width - spacing) / 3
                // One height for the row, however many lines either label takes.
                readonly property real buttonHeight: Math.max(notNow.implicitHeight, accept.implicitHeight)
                // The narrow "Not Now" keeps room for its longest word at a large text scale.
                readonly property real sideRoom: Responsive.textScaled(Responsive.wp(1.5))

                AppButton {
                    id: notNow
                    leftPadding: buttons.sideRoom
                    rightPadding: buttons.sideRoom
                    objectName: "notNowButton"
                    width: buttons.part
                    height: buttons.buttonHeight
                    outlined: true
                    fill: AppTheme.surface
                    textColor: AppTheme.textOnDark
                    text: "Not Now"
                    fontSize: Responsive.getModalButtonFontSize()
                    topPadding: Responsive.getModalButtonVerticalPadding().top
                    bottomPadding: Responsive.getModalButtonVerticalPadding().bottom
                    onClicked: if (modal.gate) modal.gate.reject()
                }
                AppButton {
                    id: accept
                    leftPadding: buttons.sideRoom
                    rightPadding: buttons.sideRoom
                    objectName: "acceptButton"
                    width: 2 * buttons.part
                    height: buttons.buttonHeight
                    fill: AppTheme.surface
                    textColor: AppTheme.brand
                    text: "Accept & Continue"
                    fontSize: Responsive.getModalButtonFontSize()
                    topPadding: Responsive.getModalButtonVerticalPadding().top
                    bottomPadding: Responsive.getModalButtonVerticalPadding().bottom
                    onClicked: if (modal.gate) modal.gate.accept()
                }
            }
        }
    }
}
