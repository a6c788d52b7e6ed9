import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The forgot-password dialog on a real PasswordResetController against the stand-in backend.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "ForgotPasswordDialog"
        when: windowShown

        Component {
            id: rootView
            Main { initialRoute: "" }
        }

        property Item root: null
        readonly property string email: "member@halvovpn.test"

        function cleanup() {
            ResponsiveState.textScale = 1
        }

        function init() {
            Harness.reset()
            AuthWorld.start()
            root = createTemporaryObject(rootView, stage, { width: 450, height: 800 })
            verify(root)
            Views.replaceAll("/auth")
            tryVerify(function() { return findChild(root, "forgotPasswordButton") !== null }, Harness.hangLimitMs)
            tryCompare(findChild(root, "routeStack"), "busy", false, Harness.hangLimitMs)
            waitForItemPolished(findChild(findChild(root, "formArea").item, "formColumn"))
        }

        function open() {
            mouseClick(findChild(root, "forgotPasswordButton"))
            tryVerify(function() { return findChild(root, "sendCodeButton") !== null }, Harness.hangLimitMs)
            waitForItemPolished(findChild(root, "stepOne"))
            verify(AuthWorld.isResetControllerRegistered())
        }
        function field(name) { return findChild(root, name) }
        function errorOf(name) {
            const message = findChild(field(name), "errorText")
            return message.visible ? message.text : ""
        }
        function stepTwo() { return field("stepTwo").visible }
        // Step 2 for the demo account; the code-sent notice is closed unless keepNotice.
        function toStepTwo(keepNotice) {
            open()
            field("resetEmailField").text = email
            mouseClick(field("sendCodeButton"))
            AuthWorld.settle()
            verify(stepTwo())
            compare(Views.notice.text, "Verification code sent. Please check your email.")
            if (!keepNotice)
                Views.closeNotice()
        }
        function fillStepTwo(code, password, confirm) {
            field("codeField").text = code
            field("newPasswordField").text = password
            field("confirmNewPasswordField").text = confirm
        }

        function test_stepOneChecks_data() {
            return [
                { tag: "blank", email: "", error: "Please enter your email" },
                { tag: "no address", email: "member", error: "Please enter a valid email" },
                { tag: "space before", email: " " + "member@halvovpn.test", error: "Please enter a valid email" },
            ]
        }

        function test_stepOneChecks(data) {
            open()
            field("resetEmailField").text = data.email
            mouseClick(field("sendCodeButton"))
            AuthWorld.settle()
            compare(errorOf("resetEmailField"), data.error)
            compare(AuthWorld.requestCount("/password-reset/v1/initiate"), 0)
            verify(!stepTwo())
        }

        function test_aSentCodeLeadsToStepTwoWithTheAddress() {
            toStepTwo()
            compare(field("sentToEmail").text.replace(/\u200B/g, ""), email)
            compare(AuthWorld.lastRequestBody("/password-reset/v1/initiate"), '{"email":"member@halvovpn.test"}')
        }

        function test_anUnknownAddressStaysOnStepOne() {
            open()
            field("resetEmailField").text = "nobody@halvovpn.test"
            mouseClick(field("sendCodeButton"))
            AuthWorld.settle()
            verify(!stepTwo())
            compare(Views.notice.title, "Error")
            compare(Views.notice.text, "No account is registered with this e-mail address.")
            compare(field("resetEmailField").text, "nobody@halvovpn.test")
        }

        function test_stepTwoChecks_data() {
            return [
                { tag: "all empty", fields: ["", "", ""],
                  errors: ["Please enter the verification code", "Please enter a new password",
                           "Please confirm your new password"] },
                { tag: "four digits", fields: ["1234", "new-Pa55-word", "new-Pa55-word"],
                  errors: ["Please enter a valid 5-digit code", "", ""] },
                { tag: "a letter", fields: ["12a45", "new-Pa55-word", "new-Pa55-word"],
                  errors: ["Please enter a valid 5-digit code", "", ""] },
                { tag: "a space", fields: ["12 45", "new-Pa55-word", "new-Pa55-word"],
                  errors: ["Please enter a valid 5-digit code", "", ""] },
                { tag: "seven characters", fields: ["12345", "1234567", "1234567"],
                  errors: ["", "Password must be at least 8 characters", ""] },
                { tag: "confirmation differs in case", fields: ["12345", "new-Pa55-word", "NEW-Pa55-word"],
                  errors: ["", "", "Passwords do not match"] },
            ]
        }

        function test_stepTwoChecks(data) {
            toStepTwo()
            fillStepTwo(data.fields[0], data.fields[1], data.fields[2])
            mouseClick(field("resetButton"))
            AuthWorld.settle()
            compare(errorOf("codeField"), data.errors[0])
            compare(errorOf("newPasswordField"), data.errors[1])
            compare(errorOf("confirmNewPasswordField"), data.errors[2])
            compare(AuthWorld.requestCount("/password-reset/v1/verify"), 0, "nothing is sent")
        }

        function test_aSixthDigitCannotBeEntered() {
            toStepTwo()
            const code = field("codeField")
            code.input.forceActiveFocus()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_6)
            compare(code.text, "12345")
        }

        function test_aWrongCodeKeepsTheDialog() {
            toStepTwo()
            fillStepTwo("11111", "new-Pa55-word", "new-Pa55-word")
            mouseClick(field("resetButton"))
            AuthWorld.settle()
            compare(Views.notice.text, "Invalid verification code.")
            compare(AuthWorld.requestCount("/password-reset/v1/set-password"), 0)
            verify(Views.dialogOpen)
            verify(stepTwo())
            compare(field("codeField").text, "11111")
        }

        function test_theDialogGoesASecondAfterSuccessAndOpensAgainAtStepOne() {
            toStepTwo()
            fillStepTwo(AuthWorld.resetCode("member"), "member-Fresh-Pa55", "member-Fresh-Pa55")
            mouseClick(field("resetButton"))
            verify(field("resetButton").busy)
            AuthWorld.settle()
            compare(Views.notice.text, "Password reset successful. You can now login.")
            Harness.advance(999)
            verify(Views.dialogOpen)
            Harness.advance(1)
            verify(!Views.dialogOpen, "the dialog is gone")
            verify(!Views.noticeShowing, "and so is the notice")
            tryVerify(function() { return !AuthWorld.isResetControllerRegistered() }, Harness.hangLimitMs, "the registration ends with the dialog")

            open()
            verify(!stepTwo(), "a second opening starts at step 1")
            compare(field("resetEmailField").text, "")
        }

        function test_theCloseIconClosesTheNoticeFirstAndResets() {
            toStepTwo(true)
            const closeIcon = findChild(field("stepTwo"), "closeButton")
            mouseClick(closeIcon)
            verify(!Views.noticeShowing)
            verify(Views.dialogOpen)
            verify(!stepTwo(), "the dialog turned to step 1")
            compare(field("resetEmailField").text, email, "with the address still in its field")
            mouseClick(findChild(field("stepOne"), "closeButton"))
            verify(!Views.dialogOpen)
            tryVerify(function() { return !AuthWorld.isResetControllerRegistered() }, Harness.hangLimitMs, "the registration ends with the dialog")
        }

        // Where each of the names lies in the window, and the dialog's panel.
        function places(names) {
            const found = {}
            for (const name of names.concat(["forgotPasswordDialog"])) {
                const item = field(name)
                const at = item.mapToItem(root, 0, 0)
                found[name] = { x: at.x, y: at.y, width: item.width, height: item.height }
            }
            return found
        }
        function noticeBar() { return findChild(root, "noticeBar") }
        function overlaps(a, b) { return a.y < b.y + b.height && b.y < a.y + a.height }

        // A dialog keeps its place while the notices come and go: a click aimed at a field when
        // the notice ends still lands on it. The notice shows where it covers none of the dialog.
        function test_theFieldsKeepTheirPlaceWhenTheNoticeEnds_data() {
            return [
                { tag: "a notice up at the opening", scale: 1, codeSent: false },
                { tag: "a notice up at the opening at 175 %", scale: 1.75, codeSent: false },
                { tag: "the code-sent notice", scale: 1, codeSent: true },
                { tag: "the code-sent notice at 175 %", scale: 1.75, codeSent: true },
            ]
        }
        function test_theFieldsKeepTheirPlaceWhenTheNoticeEnds(data) {
            ResponsiveState.textScale = data.scale
            if (!data.codeSent)
                Views.notify({ title: "Logged Out", text: "You have been successfully logged out", durationMs: 2000 })
            open()
            if (data.codeSent) {
                field("resetEmailField").text = email
                mouseClick(field("sendCodeButton"))
                AuthWorld.settle()
                verify(stepTwo())
            }
            verify(Views.noticeShowing)
            const names = data.codeSent ? ["codeField", "newPasswordField", "confirmNewPasswordField", "resetButton"]
                                        : ["resetEmailField", "sendCodeButton"]
            waitForItemPolished(field(data.codeSent ? "stepTwo" : "stepOne"))
            tryCompare(noticeBar().transform[0], "y", 0, Harness.hangLimitMs, "the notice has slid in")
            const bar = noticeBar().mapToItem(root, 0, 0)
            const panel = places([])["forgotPasswordDialog"]
            verify(!overlaps({ y: bar.y, height: noticeBar().height }, panel),
                   "the notice at " + bar.y + " to " + (bar.y + noticeBar().height) + ", the dialog at " + panel.y + " to " + (panel.y + panel.height))
            const before = places(names)

            Harness.advance(4000)
            verify(!Views.noticeShowing, "the notice has ended")
            verify(Views.dialogOpen)
            waitForItemPolished(field(data.codeSent ? "stepTwo" : "stepOne"))
            const after = places(names)
            for (const name in before)
                compare(JSON.stringify(after[name]), JSON.stringify(before[name]), name + " where it was")
        }

        function test_aTapOutsideCloses_data() {
            return [{ tag: "step 1", second: false }, { tag: "step 2", second: true }]
        }

        function test_aTapOutsideCloses(data) {
            if (data.second)
                toStepTwo()
            else
                open()
            mouseClick(root, 3, 3)
            verify(!Views.dialogOpen)
            tryVerify(function() { return !AuthWorld.isResetControllerRegistered() }, Harness.hangLimitMs, "the registration ends with the dialog")
        }
    }
}
