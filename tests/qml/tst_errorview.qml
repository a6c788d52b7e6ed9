import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// A screen that cannot be built gives way to the error view, whose "Retry" restarts the
// core services.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "ErrorView"
        when: windowShown

        Component {
            id: brokenPage
            RoutePage { route: "/broken"; screen: "qrc:/HalvoVPN/qml/NoSuchScreen.qml"; width: 450; height: 800 }
        }

        Component {
            id: settingsPage
            RoutePage { route: "/settings"; screen: "qrc:/HalvoVPN/qml/screens/settings/SettingsScreen.qml"; width: 450; height: 800 }
        }

        // A screen that reads a service nobody registered (start-up stopped early) is not
        // shown doing nothing: the error view stands in its place.
        function test_aScreenWhoseServiceIsMissingShowsTheErrorView() {
            const page = createTemporaryObject(settingsPage, stage)
            verify(page.failed)
            verify(Harness.logged("❌ [APP] /settings: Exception: VpnController not found. You need to register it first."))
            const retry = findChild(page, "retryButton")
            verify(retry && retry.visible)
        }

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

        // After a Retry only the failed page is built again: the page beneath stays, and the
        // back step leads to it.
        function test_aRebuiltPageReplacesOnlyTheTopOfTheStack() {
            const root = createTemporaryObject(rootView, stage)
            Views.replaceAll("/dashboard")
            Views.push("/supports")
            const stack = findChild(root, "routeStack")
            tryCompare(stack, "depth", 2, Harness.hangLimitMs)
            tryCompare(stack, "busy", false, Harness.hangLimitMs)
            const beneath = stack.get(0)
            const failed = stack.currentItem
            Views.topRouteRebuilt("/supports", failed.screen)
            compare(stack.depth, 2)
            verify(stack.currentItem !== failed)
            compare(stack.currentItem.route, "/supports")
            verify(!stack.currentItem.failed)
            compare(stack.get(0), beneath)
            Views.back()
            tryCompare(stack, "depth", 1, Harness.hangLimitMs)
            compare(stack.currentItem, beneath)
        }

        function test_aFailedScreenShowsTheErrorViewAndRetryRestarts() {
            const page = createTemporaryObject(brokenPage, stage)
            verify(page.failed)
            verify(Harness.logged("❌ [APP] /broken: "))
            compare(page.noticeKeepsClear, findChild(page, "retryButton"), "notices keep clear of Retry")
            const retry = findChild(page, "retryButton")
            verify(retry && retry.visible)
            mouseClick(retry)
            verify(Harness.logged("🔄 [APP] Attempting to restart app services..."))
        }

        // The page's sizes are fixed but for its text, which follows the system's text scale.
        function test_theTextFollowsTheSystemTextScale_data() {
            return [
                { tag: "no text scale", scale: 1, title: 18, message: 14 },
                { tag: "175 %", scale: 1.75, title: 32, message: 25 },
            ]
        }
        function test_theTextFollowsTheSystemTextScale(data) {
            ResponsiveState.textScale = data.scale
            const page = createTemporaryObject(brokenPage, stage)
            verify(page.failed)
            compare(findChild(page, "errorTitle").font.pixelSize, data.title)
            compare(findChild(page, "errorMessage").font.pixelSize, data.message)
        }
    }
}
