import QtQuick
import HalvoVPN
import "AddressBreaks.js" as AddressBreaks
import "AuthFormChecks.js" as Checks

// The two-step password reset: step 1 asks for the address and requests a code; step 2 shows
// where the code went and takes the five-digit code and the new password twice. Each opening
// registers a fresh PasswordResetController for as long as the dialog lives; the requests,
// notices and the step belong to it, the fields to the dialog.
DialogBase {
    id: dialog
    readonly property color hintGrey: "#757575"
    readonly property color noteBorder: "#90CAF9"
    objectName: "forgotPasswordDialog"
    // The requests' short notices show while the user works in the fields.
    noticeLane: Responsive.shortNoticeLane

    readonly property QtObject reset: App.passwordResetController
    readonly property int step: reset ? reset.currentStep : 1
    readonly property bool busy: reset ? reset.isLoading : false

    readonly property real margin: Responsive.wp(6)
    readonly property real maxHeight: Responsive.dialogHp(85)
    readonly property real buttonHeight: Responsive.isMobile ? Responsive.hp(5.5) : Responsive.hp(6.5)

    implicitWidth: Responsive.dialogWp(90)
    implicitHeight: heightFor(scroller.contentHeight + actions.implicitHeight + 2 * margin, maxHeight)

    PasswordResetScope { dialogId: dialog.dialogId }

    function closeFromIcon() {
        if (reset)
            reset.resetState()
        goBack()
    }

    function sendCode() {
        emailField.errorText = Checks.email(emailField.text)
        if (emailField.errorText === "" && reset)
            reset.startInitiateReset(emailField.text.trim())
    }

    function resetPassword() {
        codeField.errorText = Checks.resetCode(codeField.text)
        newPasswordField.errorText = Checks.password(newPasswordField.text, "Please enter a new password")
        confirmField.errorText = Checks.confirmation(confirmField.text, newPasswordField.text,
                                                     "Please confirm your new password")
        if (codeField.errorText === "" && newPasswordField.errorText === "" && confirmField.errorText === "" && reset)
            reset.startResetPassword(codeField.text, newPasswordField.text)
    }

    // The scroll cue runs in the right margin, beside the fields.
    ScrollArea {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: actions.top
        anchors.leftMargin: dialog.margin
        anchors.topMargin: dialog.margin
        sideRoom: dialog.margin
        onLight: true
        boundsBehavior: Flickable.DragAndOvershootBounds

        // The step on display: a column shows only its visible children.
        Column {
            width: scroller.bodyWidth

            Column {
                id: stepOne
                objectName: "stepOne"
                width: parent.width
                visible: dialog.step === 1

                ResetStepHeader {
                    width: parent.width
                    iconCodePoint: 62327
                    title: "Reset Password"
                    onCloseClicked: dialog.closeFromIcon()
                }
                AuthGap { height: Responsive.hp(2.5) }
                AppText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                    text: "Enter your email address and we'll send you a verification code."
                    color: dialog.hintGrey
                    font.pixelSize: AppTheme.bodySize
                }
                AuthGap { height: Responsive.hp(2.5) }
                ResetDialogField {
                    id: emailField
                    objectName: "resetEmailField"
                    width: parent.width
                    label: "Email"
                    iconCodePoint: 62388
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                }
            }

            Column {
                id: stepTwo
                objectName: "stepTwo"
                width: parent.width
                visible: dialog.step !== 1

                ResetStepHeader {
                    width: parent.width
                    iconCodePoint: 62655
                    title: "Verify & Reset"
                    onCloseClicked: dialog.closeFromIcon()
                }
                AuthGap { height: Responsive.hp(1.5) }
                AppText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Verification code sent to:"
                    color: dialog.hintGrey
                    font.pixelSize: AppTheme.compactSize
                }
                AuthGap { height: Responsive.hp(0.5) }
                Rectangle {
                    width: parent.width
                    height: sentTo.implicitHeight + 2 * Responsive.hp(2)
                    radius: Responsive.wp(2)
                    color: AppTheme.authAccentLight
                    border.color: dialog.noteBorder
                    AppText {
                        id: sentTo
                        objectName: "sentToEmail"
                        x: Responsive.wp(3)
                        width: parent.width - 2 * Responsive.wp(3)
                        anchors.verticalCenter: parent.verticalCenter
                        wrapMode: Text.Wrap
                        text: AddressBreaks.breakable(dialog.reset ? dialog.reset.email : "")
                        color: AppTheme.authAccent
                        font.pixelSize: AppTheme.bodySize
                        font.weight: Font.Bold
                    }
                }
                AuthGap { height: Responsive.hp(2) }
                ResetDialogField {
                    id: codeField
                    objectName: "codeField"
                    width: parent.width
                    label: "Verification Code"
                    iconCodePoint: 62282
                    maximumLength: 5
                    inputMethodHints: Qt.ImhDigitsOnly
                    fontSize: AppTheme.titleSize
                    fontWeight: Font.Bold
                    letterSpacing: Responsive.wp(1)
                    textAlignment: TextInput.AlignHCenter
                }
                AuthGap { height: Responsive.hp(1.5) }
                ResetDialogField {
                    id: newPasswordField
                    objectName: "newPasswordField"
                    width: parent.width
                    label: "New Password"
                    iconCodePoint: 62382
                    secret: true
                    obscured: dialog.reset ? dialog.reset.obscureNewPassword : true
                    onEyeClicked: if (dialog.reset) dialog.reset.toggleNewPasswordVisibility()
                }
                AuthGap { height: Responsive.hp(1.5) }
                ResetDialogField {
                    id: confirmField
                    objectName: "confirmNewPasswordField"
                    width: parent.width
                    label: "Confirm New Password"
                    iconCodePoint: 62382
                    secret: true
                    obscured: dialog.reset ? dialog.reset.obscureConfirmPassword : true
                    onEyeClicked: if (dialog.reset) dialog.reset.toggleConfirmPasswordVisibility()
                }
            }
        }
    }

    // The step's action stays in view below the fields however little room the window leaves;
    // only the fields scroll.
    Column {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: dialog.margin
        anchors.rightMargin: dialog.margin
        anchors.bottomMargin: dialog.margin

        AuthGap { height: Responsive.hp(2.5) }
        AuthButton {
            objectName: dialog.step === 1 ? "sendCodeButton" : "resetButton"
            width: parent.width
            text: dialog.step === 1 ? "Send Verification Code" : "Reset Password"
            busy: dialog.busy
            fontSize: AppTheme.subtitleSize
            minimumHeight: dialog.buttonHeight
            labelPadding: Responsive.hp(3.5)
            ringSize: Responsive.wp(5)
            ringStroke: Responsive.wp(0.8)
            onClicked: dialog.step === 1 ? dialog.sendCode() : dialog.resetPassword()
        }
        AuthGap { height: Responsive.hp(2) }
    }
}
