import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The sign-up tab and the e-mail verification dialog on the real account controller against
// the stand-in backend.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "SignupTab"
        when: windowShown

        Component {
            id: rootView
            Main { initialRoute: "" }
        }

        property Item root: null
        property int serial: 0

        function cleanup() {
            ResponsiveState.textScale = 1
        }

        function init() {
            Harness.reset()
            AuthWorld.start()
            root = createTemporaryObject(rootView, stage, { width: 450, height: 800 })
            verify(root)
            Views.replaceAll("/auth")
            tryVerify(function() { return findChild(root, "tabPill1") !== null }, Harness.hangLimitMs)
            tryCompare(findChild(root, "routeStack"), "busy", false, Harness.hangLimitMs)
            showTab(1)
        }

        // Shows a tab and waits until its form is laid out.
        function showTab(index) {
            mouseClick(findChild(root, "tabPill" + index))
            const button = index === 0 ? "loginButton" : "signupButton"
            tryVerify(function() { const form = findChild(root, "formArea").item
                                   return form !== null && findChild(form, button) !== null }, Harness.hangLimitMs)
            waitForItemPolished(findChild(findChild(root, "formArea").item, "formColumn"))
        }

        // A part of the form on display (a discarded form may linger until it is deleted).
        function field(name) {
            const inForm = findChild(findChild(root, "formArea").item, name)
            return inForm !== null ? inForm : findChild(root, name)
        }
        function errorOf(name) {
            const message = findChild(field(name), "errorText")
            return message.visible ? message.text : ""
        }
        function fill(user, email, password, confirm) {
            field("usernameField").text = user
            field("emailField").text = email
            field("passwordField").text = password
            field("confirmPasswordField").text = confirm
        }
        function consentBox(row) { return findChild(field(row), "consentBox") }
        function acceptBoth() {
            mouseClick(consentBox("termsRow"))
            mouseClick(consentBox("privacyRow"))
        }
        function consentError() {
            const error = field("consentError")
            return error.visible ? error.text : ""
        }
        function submit() {
            mouseClick(field("signupButton"))
            AuthWorld.settle()
        }

        function test_withoutConsentOnlyTheConsentMessageShows() {
            submit()
            compare(consentError(), "You must accept both Terms of Service and Privacy Policy to continue")
            compare(field("consentFrame").border.width, 2)
            for (const name of ["usernameField", "emailField", "passwordField", "confirmPasswordField"])
                compare(errorOf(name), "", name + " is not checked")
            compare(AuthWorld.requestCount("/custom/v1/register"), 0)
        }

        function test_consentMessageClearsWhenBothAreTicked() {
            mouseClick(consentBox("termsRow"))
            submit()
            verify(consentError() !== "")
            mouseClick(consentBox("privacyRow"))
            compare(consentError(), "", "cleared at the second tick")
            mouseClick(consentBox("privacyRow"))
            compare(consentError(), "", "unticking does not bring it back")
            compare(field("consentFrame").border.width, 1)
        }

        function test_theTextTicksTheBoxAndTheLinkOpensTheText() {
            const row = field("termsRow")
            mouseClick(findChild(row, "consentText"))
            verify(consentBox("termsRow").checked)
            mouseClick(findChild(row, "consentText"))
            verify(!consentBox("termsRow").checked)
            mouseClick(findChild(row, "consentLink"))
            verify(!consentBox("termsRow").checked, "the link leaves the box alone")
            verify(Views.dialogOpen || Harness.logged("No dialog view named TermsDialog"))
        }

        // The consent lines are read to act on: at the reading floor, and within their box at
        // any system text scale, on the smallest window too.
        function test_consentLinesStayInTheirBox_data() {
            return [
                { tag: "450x800", size: [450, 800], scale: 1 },
                { tag: "400x600", size: [400, 600], scale: 1 },
                { tag: "400x600 at 175 %", size: [400, 600], scale: 1.75 },
                { tag: "400x600 at 225 %", size: [400, 600], scale: 2.25 },
                { tag: "1200x1000", size: [1200, 1000], scale: 1 },
            ]
        }
        function test_consentLinesStayInTheirBox(data) {
            root.width = data.size[0]
            root.height = data.size[1]
            ResponsiveState.textScale = data.scale
            waitForItemPolished(findChild(findChild(root, "formArea").item, "formColumn"))
            const frame = field("consentFrame")
            for (const row of ["termsRow", "privacyRow"]) {
                for (const name of ["consentText", "consentLink"]) {
                    const text = findChild(field(row), name)
                    verify(text.font.pixelSize >= 12 * data.scale, row + " " + name + " is " + text.font.pixelSize + " px")
                    const place = text.mapToItem(frame, 0, 0)
                    verify(place.x >= 0 && place.x + text.contentWidth <= frame.width + 0.5,
                           row + " " + name + " runs past its box")
                    verify(place.y >= 0 && place.y + text.contentHeight <= frame.height + 0.5,
                           row + " " + name + " lies outside its box")
                }
            }
        }

        function test_fieldChecks_data() {
            return [
                { tag: "all empty", fields: ["", "", "", ""],
                  errors: ["Please enter a username", "Please enter your email", "Please enter a password",
                           "Please confirm your password"] },
                { tag: "short user name and password", fields: ["ab", "ann@example.com", "1234567", "1234567"],
                  errors: ["Username must be at least 3 characters", "", "Password must be at least 8 characters", ""] },
                { tag: "confirmation differs in case", fields: ["ann", "ann@example.com", "Secret-Pa55", "secret-pa55"],
                  errors: ["", "", "", "Passwords do not match"] },
                { tag: "invalid e-mail", fields: ["ann", "ann@example", "12345678", "12345678"],
                  errors: ["", "Please enter a valid email", "", ""] },
                { tag: "user name of white space alone", fields: ["    ", "ann@example.com", "12345678", "12345678"],
                  errors: ["Please enter a username", "", "", ""] },
            ]
        }

        function test_fieldChecks(data) {
            fill(data.fields[0], data.fields[1], data.fields[2], data.fields[3])
            acceptBoth()
            submit()
            compare(errorOf("usernameField"), data.errors[0])
            compare(errorOf("emailField"), data.errors[1])
            compare(errorOf("passwordField"), data.errors[2])
            compare(errorOf("confirmPasswordField"), data.errors[3])
            compare(AuthWorld.requestCount("/custom/v1/register"), 0)
        }

        function test_emailTest_data() {
            return [
                { tag: "one-letter last label", email: "ann@example.c", valid: false },
                { tag: "no dot after the at sign", email: "ann@example", valid: false },
                { tag: "leading dot", email: ".ann@example.com", valid: false },
                { tag: "doubled dot", email: "ann..lee@example.com", valid: false },
                { tag: "trailing dot in the local part", email: "ann.@example.com", valid: false },
                { tag: "space before", email: " ann@example.com", valid: false },
                { tag: "space after", email: "ann@example.com ", valid: false },
                { tag: "two at signs", email: "ann@lee@example.com", valid: false },
                { tag: "bracketed address", email: "ann@[192.168.0.1]", valid: true },
                { tag: "quoted local part", email: "\"ann lee\"@example.com", valid: true },
                { tag: "letters outside ASCII", email: "jörg@example.de", valid: true },
                { tag: "sub-domains and plus", email: "ann.lee+vpn@mail.example.org", valid: true },
            ]
        }

        function test_emailTest(data) {
            // The password is too short, so nothing is sent whatever the address.
            fill("ann", data.email, "short", "short")
            acceptBoth()
            submit()
            compare(errorOf("emailField"), data.valid ? "" : "Please enter a valid email")
            compare(AuthWorld.requestCount("/custom/v1/register"), 0)
        }

        function test_anAcceptedRegistrationShowsTheVerificationDialogOverTheSignInTab() {
            serial += 1
            const name = "newbie" + Date.now() % 100000 + serial
            fill("   " + name + " ", name + "@halvovpn.test", "newbie-Pa55-31", "newbie-Pa55-31")
            acceptBoth()
            mouseClick(field("signupButton"))
            verify(field("signupButton").busy)
            AuthWorld.settle()
            compare(AuthWorld.requestCount("/custom/v1/register"), 1)
            verify(AuthWorld.lastRequestBody("/custom/v1/register").startsWith(
                       '{"username":"' + name + '","email":"' + name + '@halvovpn.test","password":"newbie-Pa55-31",'
                       + '"accepted_terms":true,"accepted_privacy":true'))
            verify(!AuthWorld.signedIn(), "the new account is not signed in")
            compare(App.authController.selectedTab, 0)
            tryVerify(function() { return findChild(root, "loginButton") !== null }, Harness.hangLimitMs, "the sign-in tab shows")
            verify(Views.dialogOpen)
            const email = findChild(root, "verificationEmail")
            verify(email)
            compare(email.text.replace(/\u200B/g, ""), name + "@halvovpn.test")
            compare(Views.notice.title, "Success")

            mouseClick(root, 3, 3)
            verify(Views.dialogOpen, "a tap outside does not close it")
            const ok = findChild(root, "confirmButton")
            mouseClick(ok)
            verify(!Views.noticeShowing, "the first press closes the notice")
            verify(Views.dialogOpen)
            mouseClick(ok)
            verify(!Views.dialogOpen)
        }

        // The dialog holds all of its content wherever the window has room, with no scroll
        // handle; only a window too short for it scrolls the content, above the button.
        function test_theVerificationDialogScrollsOnlyWhatItCannotHold_data() {
            return [
                { tag: "450x800", size: [450, 800], scale: 1, scrolls: false },
                { tag: "700x900", size: [700, 900], scale: 1, scrolls: false },
                { tag: "1200x1000", size: [1200, 1000], scale: 1, scrolls: false },
                { tag: "400x600 at 175 %", size: [400, 600], scale: 1.75, scrolls: true },
            ]
        }
        function test_theVerificationDialogScrollsOnlyWhatItCannotHold(data) {
            root.width = data.size[0]
            root.height = data.size[1]
            ResponsiveState.textScale = data.scale
            Views.open("EmailVerificationModal", { email: "ann.lee@example.com" })
            const scroll = findChild(root, "verificationScroll")
            waitForItemPolished(scroll)
            compare(scroll.contentHeight > scroll.height + 0.5, data.scrolls, "the content is cut")
            compare(findChild(scroll, "scrollHandle").visible, data.scrolls, "a scroll handle")
            const ok = findChild(root, "confirmButton")
            const place = ok.mapToItem(root, 0, 0)
            verify(place.y >= 0 && place.y + ok.height <= root.height, "the button lies on screen")
            verify(place.y >= scroll.mapToItem(root, 0, scroll.height).y - 0.5, "the button stands below the content")
        }

        function test_switchingAwayDiscardsTheForm() {
            fill("ann", "ann@example.com", "12345678", "12345678")
            mouseClick(consentBox("termsRow"))
            showTab(0)
            showTab(1)
            compare(field("usernameField").text, "")
            verify(!consentBox("termsRow").checked)
        }
    }
}
