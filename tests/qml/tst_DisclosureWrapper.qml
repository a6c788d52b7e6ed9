import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The start-up gate in the whole window: the disclosure on a first run, the update wall that
// cannot be passed, "Not Now", and the error view.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "DisclosureWrapper"
        when: windowShown

        Component {
            id: rootView
            Main { initialRoute: "/disclosure"; width: 450; height: 800 }
        }

        function init() {
            Harness.reset()
            GateWorld.install()
        }
        function cleanup() {
            ResponsiveState.textScale = 1
        }

        // The root view on "/disclosure", past its 500 ms start.
        // Waits until a dialog of the gate is open and laid out.
        function dialogShown(root) {
            tryVerify(function() { return Views.dialogOpen }, Harness.hangLimitMs)
            waitForRendering(root)
        }

        function startGate(size) {
            const root = createTemporaryObject(rootView, stage, size)
            verify(root)
            compare(Views.currentRoute, "/disclosure")
            verify(findChild(root, "loadingView").visible)
            Harness.advance(499)
            verify(!Views.dialogOpen)
            Harness.advance(1)
            return root
        }

        function test_firstRunShowsTheDisclosureAndAcceptingLeadsHome() {
            const root = startGate()
            dialogShown(root)
            const accept = findChild(root, "acceptButton")
            verify(accept && accept.visible)
            verify(findChild(root, "loadingView").visible, "the loading view lies behind the disclosure")
            verify(!findChild(root, "errorView").visible, "nothing of the error view shows through the disclosure")
            verify(findChild(root, "disclosureMessage").text.indexOf("strict no-logging policy") > 0)
            mouseClick(accept)
            tryCompare(Views, "currentRoute", "/home", Harness.hangLimitMs)
            compare(Views.routeStack, ["/home"])
            verify(!Views.dialogOpen)
            verify(GateWorld.disclosureAccepted())
            verify(Harness.logged("✅ [DISCLOSURE_WRAPPER] User accepted disclosure - navigating to home"))
        }

        function test_acceptedBeforeGoesStraightHome() {
            const first = startGate()
            dialogShown(first)
            mouseClick(findChild(first, "acceptButton"))
            tryCompare(Views, "currentRoute", "/home", Harness.hangLimitMs)
            first.destroy()

            startGate()
            tryCompare(Views, "currentRoute", "/home", Harness.hangLimitMs)
            verify(!Views.dialogOpen)
        }

        function test_theDisclosureRefusesTheBackActionAndOutsideClicks() {
            const root = startGate()
            dialogShown(root)
            keyClick(Qt.Key_Escape)
            mouseClick(root, 5, 5)
            verify(Views.dialogOpen)
            compare(Views.currentRoute, "/disclosure")
        }

        function test_legalLinksOpenAboveTheDisclosureAndCloseBackToIt() {
            const root = startGate()
            dialogShown(root)
            mouseClick(findChild(root, "termsLink"))
            compare(Views.dialogs.rowCount(), 2)
            mouseClick(findChild(root, "closeButton"))
            compare(Views.dialogs.rowCount(), 1)
            verify(findChild(root, "acceptButton").visible)
        }

        // What "Accept & Continue" accepts stays on screen: on a short window and at a large
        // text scale the message scrolls, the legal links and the buttons do not. Where the
        // window has room the dialog holds the whole message, with no scroll handle.
        function test_theLegalLinksStandWithTheButtonsAtEverySize_data() {
            return [
                { tag: "400x600 at 175 %", size: [400, 600], scale: 1.75, scrolls: true },
                { tag: "450x800", size: [450, 800], scale: 1, scrolls: true },
                { tag: "700x900", size: [700, 900], scale: 1, scrolls: false },
                { tag: "1200x1000", size: [1200, 1000], scale: 1, scrolls: false },
                { tag: "1200x1000 at 175 %", size: [1200, 1000], scale: 1.75, scrolls: true },
            ]
        }
        function test_theLegalLinksStandWithTheButtonsAtEverySize(data) {
            ResponsiveState.textScale = data.scale
            const root = startGate({ width: data.size[0], height: data.size[1] })
            dialogShown(root)
            const scroll = findChild(root, "disclosureScroll")
            const panel = findChild(root, "disclosureModal")
            for (const name of ["termsLink", "privacyLink", "notNowButton", "acceptButton"]) {
                const item = findChild(root, name)
                const inPanel = item.mapToItem(panel, 0, 0)
                verify(inPanel.x >= 0 && inPanel.y >= 0 && inPanel.x + item.width <= panel.width + 0.5
                       && inPanel.y + item.height <= panel.height + 0.5, name + " lies inside the dialog")
                const inWindow = item.mapToItem(root, 0, 0)
                verify(inWindow.y >= 0 && inWindow.y + item.height <= root.height + 0.5, name + " lies on screen")
                verify(inWindow.y >= scroll.mapToItem(root, 0, scroll.height).y - 0.5, name + " stands below the message")
            }
            compare(scroll.contentHeight > scroll.height + 0.5, data.scrolls, "the message scrolls")
            compare(findChild(scroll, "scrollHandle").visible, data.scrolls, "a scroll handle where the message is cut")
        }

        function test_notNowEndsTheProgramWithZero() {
            const root = startGate()
            dialogShown(root)
            mouseClick(findChild(root, "notNowButton"))
            verify(GateWorld.closeAsked)
            compare(GateWorld.exitCode, -1)
            Harness.advance(200)
            compare(GateWorld.exitCode, 0)
            verify(!GateWorld.disclosureAccepted())
        }

        function test_requiredUpdateKeepsTheWallUp() {
            GateWorld.requireUpdate("", "2.0.1", "A new version of HalvoVPN is available.")
            const root = startGate()
            dialogShown(root)
            compare(findChild(root, "versionLine").text, "Version 2.0.1 or later")
            compare(findChild(root, "message").text, "A new version of HalvoVPN is available.")
            verify(findChild(root, "acceptButton") === null)
            verify(findChild(root, "loadingView").visible, "the loading view lies behind the wall")
            verify(!findChild(root, "errorView").visible, "nothing of the error view shows through the wall")

            mouseClick(findChild(root, "updateButton"))
            compare(Views.notice.title, "Update Available")
            compare(Views.notice.text, "Please search for HalvoVPN in your app store to update.")
            Harness.advance(4000)
            verify(!Views.noticeShowing)

            keyClick(Qt.Key_Escape)
            mouseClick(root, 5, 5)
            // A sign-out during start-up asks for "/home": held while the wall is up.
            GateWorld.replaceRoutesFromCore("/home")
            Harness.advance(5000)
            verify(Views.dialogOpen)
            compare(Views.routeStack, ["/disclosure"])
            verify(Harness.logged("Holding navigation to /home"))
        }

        function test_updateAddressGoesToTheSystemOpener() {
            GateWorld.requireUpdate("https://www.halvovpn.example/download", "2.0.1", "Update")
            const root = startGate()
            dialogShown(root)
            mouseClick(findChild(root, "updateButton"))
            compare(GateWorld.urlsOpened, 1)
            verify(Views.dialogOpen)
        }

        function test_errorViewRetryRunsTheChecksAgain() {
            const root = startGate()
            dialogShown(root)
            // The disclosure ends without acceptance (closed from outside).
            Views.back()
            tryVerify(function() { return Views.notice.title === "Error" }, Harness.hangLimitMs)
            compare(Views.notice.text, "Unable to load disclosure. Please restart the app.")
            verify(findChild(root, "errorView").visible)
            mouseClick(findChild(root, "retryButton"))
            verify(findChild(root, "loadingView").visible)
            Harness.advance(500)
            dialogShown(root)
        }

        // The error notice shows at the bottom, or at the top where at the bottom it would
        // hide "Retry" (the largest text scale on the smallest window).
        function test_theErrorNoticeLeavesRetryClear_data() {
            return [
                { tag: "450x800", size: [450, 800], scale: 1, atBottom: true },
                { tag: "450x800 at 175 %", size: [450, 800], scale: 1.75, atBottom: true },
                { tag: "400x600 at 175 %", size: [400, 600], scale: 1.75, atBottom: true },
                { tag: "400x600 at 225 %", size: [400, 600], scale: 2.25, atBottom: false },
            ]
        }
        function test_theErrorNoticeLeavesRetryClear(data) {
            ResponsiveState.textScale = data.scale
            const root = startGate({ width: data.size[0], height: data.size[1] })
            dialogShown(root)
            Views.back()
            tryVerify(function() { return Views.notice.title === "Error" }, Harness.hangLimitMs)
            const bar = findChild(root, "noticeBar")
            const retry = findChild(root, "retryButton")
            const at = retry.mapToItem(root, 0, 0)
            verify(at.y + retry.height <= bar.y || at.y >= bar.y + bar.height,
                   "Retry at " + at.y + " to " + (at.y + retry.height) + ", the notice at " + bar.y + " to " + (bar.y + bar.height))
            compare(bar.y > root.height / 2, data.atBottom, "the notice at the bottom")
        }
    }
}
