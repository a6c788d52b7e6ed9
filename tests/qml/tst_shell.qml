import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The shell's views layer as screens and controllers use it: the notice queue on the
// manual clock, the go-back step, dialogs, and routes with their bindings.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "Shell"
        when: windowShown

        Component {
            id: rootView
            Main { initialRoute: ""; width: 450; height: 800 }
        }

        function init() {
            Harness.reset()
        }
        function cleanup() {
            ResponsiveState.textScale = 1
        }

        function showRoot() {
            const root = createTemporaryObject(rootView, stage)
            verify(root)
            return root
        }

        function notice(title, durationMs, extra) {
            Views.notify(Object.assign({ title: title, text: title + " text", durationMs: durationMs }, extra || {}))
        }

        function test_noticesShowOneAtATimeAndCloseOnTime() {
            const root = showRoot()
            notice("First", 1000)
            notice("Second", 2000, { top: true })
            compare(Views.notice.title, "First")
            verify(Views.noticeShowing)
            const bar = findChild(root, "noticeBar")
            verify(bar && bar.visible)
            compare(findChild(bar, "noticeTitle").text, "First")
            verify(bar.y > root.height / 2, "a bottom notice sits at the bottom")

            Harness.advance(999)
            compare(Views.notice.title, "First")
            Harness.advance(1)
            compare(Views.notice.title, "Second")
            compare(findChild(bar, "noticeTitle").text, "Second")
            verify(bar.y < root.height / 2, "a top notice sits at the top")
            Harness.advance(1999)
            compare(Views.notice.title, "Second")
            Harness.advance(1)
            verify(!Views.noticeShowing)
            tryVerify(function() { return !findChild(root, "noticeBar") }, Harness.hangLimitMs, "nothing is drawn once no notice shows")
        }

        function test_noticeAppearance_data() {
            return [
                { tag: "pixel margin", notice: { marginPx: 16 }, margin: 16 },
                { tag: "width-percent margin", notice: { marginWp: 4 }, margin: 18 },
                { tag: "icon", notice: { iconCodePoint: 61709 }, margin: 9 },
            ]
        }

        function test_noticeAppearance(data) {
            const root = showRoot()
            notice("Styled", 3000, Object.assign({ top: true }, data.notice))
            const bar = findChild(root, "noticeBar")
            fuzzyCompare(bar.y, Responsive.titleBarHeight() + data.margin, 0.5)
            fuzzyCompare(bar.width, root.width - 2 * data.margin, 0.5)
        }

        // A top notice shows below the shown screen's title bar: its back arrow and actions stay
        // in reach at every size and text scale, also where a long title takes two lines.
        function test_aTopNoticeLeavesTheTitleBarClear_data() {
            return [
                { tag: "450", width: 450, height: 800, scale: 1 },
                { tag: "700", width: 700, height: 900, scale: 1 },
                { tag: "1200", width: 1200, height: 1000, scale: 1 },
                { tag: "450 at 175 %", width: 450, height: 800, scale: 1.75 },
                { tag: "1200 at 175 %", width: 1200, height: 1000, scale: 1.75 },
            ]
        }
        function test_aTopNoticeLeavesTheTitleBarClear(data) {
            const root = showRoot()
            root.width = data.width
            root.height = data.height
            ResponsiveState.textScale = data.scale
            Views.replaceAll("/supports")
            const stack = findChild(root, "routeStack")
            tryVerify(function() { return stack.currentItem && stack.currentItem.titleBar !== null }, Harness.hangLimitMs)
            const titleBar = stack.currentItem.titleBar
            notice("Profile Updated", 3000, { top: true })
            const bar = findChild(root, "noticeBar")
            verify(bar.y >= titleBar.height, "the notice at " + bar.y + " under a title bar " + titleBar.height + " tall")
            root.width = 450
            root.height = 800
        }

        // A notice on display never hides a dialog's buttons: the dialog keeps to the room the
        // notice leaves, above it or below it, at every size and text scale.
        function test_aDialogKeepsClearOfTheNotice_data() {
            return [
                { tag: "450 bottom", width: 450, height: 800, scale: 1, top: false },
                { tag: "450 at 175 % bottom", width: 450, height: 800, scale: 1.75, top: false },
                { tag: "700 at 175 % bottom", width: 700, height: 900, scale: 1.75, top: false },
                { tag: "400x600 at 175 % top", width: 400, height: 600, scale: 1.75, top: true },
            ]
        }
        function test_aDialogKeepsClearOfTheNotice(data) {
            const root = showRoot()
            root.width = data.width
            root.height = data.height
            ResponsiveState.textScale = data.scale
            Views.open("EmailVerificationModal", { email: "ann.lee@example.com" }, { closesOnOutsideClick: false })
            notice("Success", 4000, { top: data.top, text: "Account created successfully! Please Verify your email." })
            const bar = findChild(root, "noticeBar")
            tryCompare(bar.transform[0], "y", 0, Harness.hangLimitMs, "the notice has slid in")
            const button = findChild(root, "confirmButton")
            const at = button.mapToItem(root, 0, 0)
            verify(at.y >= 0 && at.y + button.height <= root.height, "the button lies in the window")
            verify(at.y + button.height <= bar.y || at.y >= bar.y + bar.height,
                   "the button at " + at.y + " to " + (at.y + button.height) + ", the notice at " + bar.y + " to " + (bar.y + bar.height))
            root.width = 450
            root.height = 800
        }

        Component {
            id: noticeHostView
            NoticeHost { width: 450; height: 800 }
        }

        Component {
            id: keptItem
            Rectangle { x: 100; width: 100; height: 40 }
        }

        // A route that takes every notice at the top (the home screen) shows its bottom notices
        // there too, below its title bar, and so does a route whose named item a bottom notice
        // would hide (an error view's "Retry"); dialogs keep below such a notice.
        function test_aBottomNoticeMovesToTheTop_data() {
            return [
                { tag: "every notice at the top", allAtTop: true, keptAt: -1, atTop: true },
                { tag: "an item kept clear low in the window", allAtTop: false, keptAt: 740, atTop: true },
                { tag: "an item kept clear above the notice", allAtTop: false, keptAt: 400, atTop: false },
            ]
        }
        function test_aBottomNoticeMovesToTheTop(data) {
            const host = createTemporaryObject(noticeHostView, stage, { allAtTop: data.allAtTop, topClear: 120 })
            if (data.keptAt >= 0)
                host.keepsClear = createTemporaryObject(keptItem, host, { y: data.keptAt })
            notice("Bottom one", 3000)
            const bar = findChild(host, "noticeBar")
            if (data.atTop) {
                fuzzyCompare(bar.y, 120 + Responsive.wp(2), 0.5)
                compare(host.takesBottom, 0)
                compare(host.takesTop, bar.y + bar.height)
            } else {
                fuzzyCompare(bar.y + bar.height, host.height - Responsive.wp(2), 0.5)
                compare(host.takesTop, 0)
            }
        }

        function test_aWideWindowKeepsTheNoticeToTheColumnAndOpaque() {
            const root = showRoot()
            root.width = 1200
            root.height = 1000
            notice("Wide", 3000, { top: true, background: Qt.rgba(0.96, 0.49, 0, 0.9) })
            const bar = findChild(root, "noticeBar")
            compare(bar.width, 640)
            compare(bar.x, (1200 - 640) / 2)
            compare(bar.color.a, 1, "the header must not read through a notice")
            root.width = 450
            root.height = 800
        }

        function test_swipingANotice_data() {
            return [
                { tag: "dismissible", dismissible: true, closes: true },
                { tag: "not dismissible", dismissible: false, closes: false },
            ]
        }

        function test_swipingANotice(data) {
            const root = showRoot()
            notice("Swipe me", 5000, { dismissible: data.dismissible })
            const bar = findChild(root, "noticeBar")
            tryCompare(bar.transform[0], "y", 0, Harness.hangLimitMs, "the notice has slid in")
            const at = bar.mapToItem(root, 20, bar.height / 2)
            mousePress(root, at.x, at.y)
            for (let step = 1; step <= 8; ++step)
                mouseMove(root, at.x + step * 30, at.y, 10, Qt.LeftButton)
            mouseRelease(root, at.x + 240, at.y)
            compare(Views.noticeShowing, !data.closes)
            if (!data.closes)
                compare(bar.x, bar.restX)
        }

        function test_goBackClosesTheNoticeFirstThenTheDialogThenTheRoute() {
            showRoot()
            Views.replaceAll("/home")
            Views.push("/settings")
            const dialog = Views.open("CoinsModal", { currentCoins: 10, requiredCoins: 50 })
            verify(dialog > 0)
            notice("Waiting A", 3000)
            notice("Waiting B", 3000)

            Views.back()
            compare(Views.notice.title, "Waiting B", "the step closes the notice on display only")
            verify(Views.dialogOpen)
            Views.back()
            verify(!Views.noticeShowing)
            verify(Views.dialogOpen)
            Views.back()
            verify(!Views.dialogOpen)
            compare(Views.currentRoute, "/settings")
            Views.back()
            compare(Views.currentRoute, "/home")
            Views.back()
            compare(Views.routeStack, ["/home"], "the last route stays")
        }

        function test_dialogsAndOutsideClicks_data() {
            return [
                { tag: "closes on an outside click", options: {}, closes: true },
                { tag: "stays on an outside click", options: { closesOnOutsideClick: false }, closes: false },
            ]
        }

        function test_dialogsAndOutsideClicks(data) {
            const root = showRoot()
            Views.open("EmailVerificationModal", { email: "ann@example.com" }, data.options)
            verify(Views.dialogOpen)
            mouseClick(root, 5, 5)
            compare(Views.dialogOpen, !data.closes)
        }

        function test_aBlockingProgressViewIgnoresTheBackActionAndClosesByItsId() {
            showRoot()
            const progress = Views.open("ProgressDialog", { text: "Disconnecting device..." },
                                        { closesOnOutsideClick: false, refusesBack: true })
            notice("Shown meanwhile", 3000)
            Views.backAction()
            verify(Views.noticeShowing, "refused: not even the notice closes")
            Views.close(progress)
            verify(!Views.dialogOpen)
            verify(Views.noticeShowing, "closing the progress view leaves the notice")
        }

        function test_aNoticeWithoutAnActionShowsNoButton() {
            const root = showRoot()
            Views.notify({ title: "Plain", text: "no action" })
            verify(!findChild(root, "noticeAction").active)
        }

        function test_replacingTheRoutesEndsOpenDialogs() {
            showRoot()
            Views.replaceAll("/disclosure")
            const closed = signalSpy.createObject(testCase, { target: Views, signalName: "dialogClosed" })
            Views.open("CoinsModal", {})
            Views.replaceAll("/home")
            verify(!Views.dialogOpen)
            compare(closed.count, 1)
            compare(Views.routeStack, ["/home"])
        }

        function test_bindingObjectsLiveAsLongAsTheirRoute() {
            RouteStandIns.install()
            showRoot()
            Views.replaceAll("/home")
            compare(RouteStandIns.built, 1)
            Views.push("/settings")
            compare(RouteStandIns.built, 1, "the settings route shares the home screen's controller")
            Views.back()
            compare(RouteStandIns.closed, 0, "home is still on the stack")
            Views.push("/profile")
            Views.replaceAll("/auth")
            compare(RouteStandIns.closed, 1)
            verify(!RouteStandIns.registered)
            Views.push("/home")
            compare(RouteStandIns.built, 2, "opened again, home builds a fresh one")
        }

        function test_routesSlideInAsPages() {
            const root = showRoot()
            Views.replaceAll("/home")
            const stack = findChild(root, "routeStack")
            tryCompare(stack, "depth", 1, Harness.hangLimitMs)
            // The support page: the settings page builds the VPN controller, whose start
            // shows a notice here (no Windows tools), and the back step would close that.
            Views.push("/supports")
            tryCompare(stack, "depth", 2, Harness.hangLimitMs)
            tryCompare(stack, "busy", false, Harness.hangLimitMs)
            compare(stack.currentItem.route, "/supports")
            Views.back()
            tryCompare(stack, "depth", 1, Harness.hangLimitMs)
            compare(stack.currentItem.route, "/home")
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
