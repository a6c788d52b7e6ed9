import QtQuick
import HalvoVPN
import "AuthFormChecks.js" as Checks

// The sign-in form. Its fields are checked only when the form is submitted; a valid form hands
// the trimmed user name and the password as typed to the account controller, without waiting.
// Enter in a field does not submit.
AuthFormCard {
    id: tab

    readonly property QtObject auth: App.authController

    function submit() {
        userField.errorText = Checks.userName(userField.text, "Please enter your email or username")
        passwordField.errorText = Checks.required(passwordField.text, "Please enter your password")
        if (userField.errorText !== "" || passwordField.errorText !== "" || !auth)
            return
        auth.startLogin(userField.text.trim(), passwordField.text)
    }

    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Welcome Back!"
        color: AppTheme.authAccent
        font.pixelSize: AppTheme.titleSize
        font.weight: Font.Bold
    }
    AuthGap { height: Responsive.hp(4) }
    AuthTextField {
        id: userField
        objectName: "usernameField"
        width: parent.width
        label: "Email or Username"
        iconCodePoint: 62820
    }
    AuthGap { height: Responsive.hp(3) }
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
    AuthGap { height: Responsive.hp(3) }
    footer: [
        AuthButton {
            objectName: "loginButton"
            width: parent.width
            text: "Login"
            busy: tab.auth ? tab.auth.isLoading : false
            minimumHeight: Responsive.isMobile ? Responsive.hp(4) : Responsive.hp(4.5)
            onClicked: tab.submit()
        },
        AuthGap { height: Responsive.hp(2) },
        TextLinkButton {
            objectName: "forgotPasswordButton"
            width: parent.width
            height: Math.max(implicitHeight, Responsive.hp(3.5))
            text: "Forgot Password?"
            textColor: AppTheme.authAccent
            fontSize: AppTheme.smallSize
            fontWeight: Font.DemiBold
            onClicked: Views.open("ForgotPasswordDialog")
        },
        AuthGap { height: Responsive.hp(1) }
    ]
}
