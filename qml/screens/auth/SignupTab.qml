import QtQuick
import HalvoVPN
import "AuthFormChecks.js" as Checks

// The sign-up form: user name, e-mail and the password twice, checked only on submission, and
// the consent to the terms and the privacy policy, which a submission asks for first. A valid
// form hands the trimmed user name and e-mail, the password as typed and both consents to the
// account controller, without waiting.
AuthFormCard {
    id: tab
    readonly property color consentFill: "#FAFAFA"
    readonly property color consentBorder: "#E0E0E0"
    readonly property color consentErrorColor: "red"

    readonly property QtObject auth: App.authController
    property bool termsAccepted: false
    property bool privacyAccepted: false
    property string consentError: ""

    readonly property string consentMessage: "You must accept both Terms of Service and Privacy Policy to continue"

    function setConsent(terms, privacy) {
        termsAccepted = terms
        privacyAccepted = privacy
        if (termsAccepted && privacyAccepted)
            consentError = ""
    }

    function submit() {
        if (!termsAccepted || !privacyAccepted) {
            consentError = consentMessage
            return
        }
        usernameField.errorText = Checks.username(usernameField.text)
        emailField.errorText = Checks.email(emailField.text)
        passwordField.errorText = Checks.password(passwordField.text, "Please enter a password")
        confirmField.errorText = Checks.confirmation(confirmField.text, passwordField.text, "Please confirm your password")
        if (usernameField.errorText !== "" || emailField.errorText !== "" || passwordField.errorText !== ""
                || confirmField.errorText !== "" || !auth)
            return
        auth.startRegistration(usernameField.text.trim(), emailField.text.trim(), passwordField.text, true, true)
    }

    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Create Account"
        color: AppTheme.authAccent
        font.pixelSize: AppTheme.titleSize
        font.weight: Font.Bold
    }
    AuthGap { height: Responsive.hp(2) }
    AuthTextField {
        id: usernameField
        objectName: "usernameField"
        width: parent.width
        label: "Username"
        iconCodePoint: 62820
    }
    AuthGap { height: Responsive.hp(1) }
    AuthTextField {
        id: emailField
        objectName: "emailField"
        width: parent.width
        label: "Email"
        iconCodePoint: 62388
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
    }
    AuthGap { height: Responsive.hp(1) }
    AuthTextField {
        id: passwordField
        objectName: "passwordField"
        width: parent.width
        label: "Password"
        iconCodePoint: 62382
        secret: true
        obscured: tab.auth ? tab.auth.obscurePassword : true
        onEyeClicked: if (tab.auth) tab.auth.togglePasswordVisibility()
    }
    AuthGap { height: Responsive.hp(1) }
    AuthTextField {
        id: confirmField
        objectName: "confirmPasswordField"
        width: parent.width
        label: "Confirm Password"
        iconCodePoint: 62382
        secret: true
        obscured: tab.auth ? tab.auth.obscureConfirmPassword : true
        onEyeClicked: if (tab.auth) tab.auth.toggleConfirmPasswordVisibility()
    }
    AuthGap { height: Responsive.hp(2) }
    Rectangle {
        id: consentFrame
        objectName: "consentFrame"
        width: parent.width
        height: consentColumn.implicitHeight + 2 * Responsive.wp(2.5)
        radius: Responsive.wp(3)
        color: tab.consentFill
        border.color: tab.consentError !== "" ? tab.consentErrorColor : tab.consentBorder
        border.width: tab.consentError !== "" ? 2 : 1

        Column {
            id: consentColumn
            x: Responsive.wp(2.5)
            y: Responsive.wp(2.5)
            width: parent.width - 2 * Responsive.wp(2.5)
            AuthConsentRow {
                objectName: "termsRow"
                accepted: tab.termsAccepted
                linkText: "Terms of Service"
                onToggled: function(value) { tab.setConsent(value, tab.privacyAccepted) }
                onLinkActivated: Views.open("TermsDialog")
            }
            AuthConsentRow {
                objectName: "privacyRow"
                accepted: tab.privacyAccepted
                linkText: "Privacy Policy"
                onToggled: function(value) { tab.setConsent(tab.termsAccepted, value) }
                onLinkActivated: Views.open("PrivacyDialog")
            }
            AppText {
                objectName: "consentError"
                visible: tab.consentError !== ""
                text: tab.consentError
                color: tab.consentErrorColor
                font.pixelSize: AppTheme.readableCaptionSize
                leftPadding: Responsive.wp(8)
                topPadding: Responsive.wp(1)
                width: parent.width
                wrapMode: Text.Wrap
            }
        }
    }
    AuthGap { height: Responsive.hp(2) }
    footer: [
        AuthButton {
            objectName: "signupButton"
            width: parent.width
            text: "Sign Up"
            busy: tab.auth ? tab.auth.isLoading : false
            minimumHeight: Responsive.isMobile ? Responsive.hp(4) : Responsive.hp(4.5)
            onClicked: tab.submit()
        },
        AuthGap { height: Responsive.hp(1) }
    ]
}
