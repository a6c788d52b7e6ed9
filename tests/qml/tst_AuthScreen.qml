import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The authentication screen and its sign-in tab on the real account controller against the
// stand-in backend.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "AuthScreen"
        when: windowShown

        Component {
            id: rootView
            Main { initialRoute: "" }
        }

        property Item root: null

        function init() {
            Harness.reset()
            AuthWorld.start()
        }

        // The client's window at the given size, showing "/auth" over "/home".
        function showAuth(width, height) {
            root = createTemporaryObject(rootView, stage, { width: width || 450, height: height || 800 })
            verify(root)
            Views.replaceAll("/home")
            Views.push("/auth")
            tryVerify(function() { return findChild(root, "loginButton") !== null }, Harness.hangLimitMs)
            tryCompare(findChild(root, "routeStack"), "busy", false, Harness.hangLimitMs)
            waitForItemPolished(findChild(findChild(root, "formArea").item, "formColumn"))
        }

        // A part of the form on display (a discarded form may linger until it is deleted).
        function field(name) {
            const form = findChild(root, "formArea")
            const inForm = form && form.item ? findChild(form.item, name) : null
            return inForm !== null ? inForm : findChild(root, name)
        }
        function errorOf(name) {
            const message = findChild(field(name), "errorText")
            return message.visible ? message.text : ""
        }
        function type(name, text) { field(name).text = text }

        function test_signInChecks_data() {
            return [
                { tag: "both empty", user: "", password: "", userError: "Please enter your email or username",
                  passwordError: "Please enter your password" },
                { tag: "no user name", user: "", password: "secret-Pa55", userError: "Please enter your email or username",
                  passwordError: "" },
                { tag: "no password", user: "member", password: "", userError: "",
                  passwordError: "Please enter your password" },
                { tag: "user name of white space alone", user: " \t ", password: "pw",
                  userError: "Please enter your email or username", passwordError: "" },
            ]
        }

        function test_signInChecks(data) {
            showAuth()
            type("usernameField", data.user)
            type("passwordField", data.password)
            mouseClick(field("loginButton"))
            AuthWorld.settle()
            compare(errorOf("usernameField"), data.userError)
            compare(errorOf("passwordField"), data.passwordError)
            compare(AuthWorld.requestCount("/custom/v1/login"), 0, "nothing is sent")
        }

        function test_whatIsSent_data() {
            return [
                { tag: "user name trimmed, password as typed", user: "  member \t", password: " pass word ",
                  body: '{"username":"member","password":" pass word "}' },
            ]
        }

        function test_whatIsSent(data) {
            showAuth()
            type("usernameField", data.user)
            type("passwordField", data.password)
            mouseClick(field("loginButton"))
            AuthWorld.settle()
            compare(errorOf("usernameField"), "")
            compare(AuthWorld.requestCount("/custom/v1/login"), 1)
            compare(AuthWorld.lastRequestBody("/custom/v1/login"), data.body)
        }

        function test_aDemoAccountSignsInAndHomeReplacesTheStack() {
            showAuth()
            type("usernameField", "member")
            type("passwordField", AuthWorld.password("member"))
            mouseClick(field("loginButton"))
            verify(field("loginButton").busy, "busy while the sign-in runs")
            verify(!field("loginButton").enabled)
            AuthWorld.settle()
            verify(AuthWorld.signedIn())
            compare(Views.routeStack, ["/home"])
            compare(Views.notice.title, "Success")
            compare(Views.notice.text, "Welcome back, Mia Member!")
        }

        function test_aWrongPasswordLeavesTheFormAndTheBackIconClosesTheNoticeFirst() {
            showAuth()
            type("usernameField", "member")
            type("passwordField", "not-the-password")
            mouseClick(field("loginButton"))
            AuthWorld.settle()
            verify(!AuthWorld.signedIn())
            compare(Views.currentRoute, "/auth")
            compare(Views.notice.title, "Login Failed")
            compare(Views.notice.text, "Incorrect username or password.")
            compare(field("usernameField").text, "member")
            compare(field("passwordField").text, "not-the-password")
            verify(field("loginButton").enabled)

            mouseClick(field("backButton"))
            verify(!Views.noticeShowing, "the first tap closes the notice")
            compare(Views.currentRoute, "/auth")
            mouseClick(field("backButton"))
            compare(Views.routeStack, ["/home"], "the second leaves the screen")
        }

        function test_theBackIconDoesNothingOnTheOnlyRoute() {
            showAuth()
            Views.replaceAll("/auth")
            tryCompare(findChild(root, "routeStack"), "busy", false, Harness.hangLimitMs)
            mouseClick(field("backButton"))
            compare(Views.routeStack, ["/auth"])
        }

        function test_enterDoesNotSubmit() {
            showAuth()
            type("usernameField", "member")
            const password = field("passwordField")
            password.input.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            AuthWorld.settle()
            compare(AuthWorld.requestCount("/custom/v1/login"), 0)
            compare(errorOf("passwordField"), "", "no check either")
        }

        function test_theEyeChangesOnlyTheDisplay() {
            showAuth()
            type("passwordField", "typed secret")
            const password = field("passwordField")
            compare(password.input.echoMode, TextInput.Password)
            mouseClick(findChild(password, "eyeButton"))
            compare(password.input.echoMode, TextInput.Normal)
            compare(password.text, "typed secret")
            compare(App.authController.obscurePassword, false)
        }

        function test_tabs() {
            showAuth()
            type("usernameField", "kept")
            mouseClick(field("tabPill0"))
            compare(field("usernameField").text, "kept", "tapping the selected pill keeps the form")
            verify(findChild(field("tabPill0"), "pointer").visible)
            verify(!findChild(field("tabPill1"), "pointer").visible)

            mouseClick(findChild(field("passwordField"), "eyeButton"))
            mouseClick(field("tabPill1"))
            compare(App.authController.selectedTab, 1)
            tryVerify(function() { return findChild(root, "signupButton") !== null }, Harness.hangLimitMs)
            verify(findChild(field("tabPill1"), "pointer").visible)
            mouseClick(field("tabPill0"))
            tryVerify(function() { return findChild(field("formArea").item, "loginButton") !== null }, Harness.hangLimitMs)
            compare(field("usernameField").text, "", "the form comes back empty")
            compare(field("passwordField").input.echoMode, TextInput.Normal, "the shown password stays shown")
        }

        function test_formAreaWidth_data() {
            return [
                { tag: "mobile, 500 wide", width: 500, height: 800, wide: false },
                { tag: "800 wide", width: 800, height: 900, wide: true },
                { tag: "1200 wide, the largest window", width: 1200, height: 1000, wide: true },
                { tag: "2000 wide", width: 2000, height: 1000, wide: true },
            ]
        }

        function test_formAreaWidth(data) {
            showAuth(data.width, data.height)
            const form = field("formArea")
            const body = Responsive.wp(4)
            if (data.wide) {
                verify(form.width <= 680 + 0.5, "at most 680 wide, got " + form.width)
                // The form keeps to the tabs' centred column.
                const tabs = field("tabSelector")
                fuzzyCompare(form.width, Math.min(data.width - 4 * body, 640), 0.5)
                fuzzyCompare(form.width, tabs.width, 0.5)
                fuzzyCompare(form.mapToItem(null, 0, 0).x, tabs.mapToItem(null, 0, 0).x, 0.5)
            } else {
                fuzzyCompare(form.width, data.width - 2 * body, 0.5)
            }
        }

        function test_theForgotPasswordLinkOpensTheDialog() {
            showAuth()
            mouseClick(field("forgotPasswordButton"))
            verify(Views.dialogOpen)
            tryVerify(function() { return findChild(root, "sendCodeButton") !== null }, Harness.hangLimitMs)
        }
    }
}
