import QtQuick
import QtTest
import HalvoVPN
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

        function init() {
            Harness.reset()
        }

        function test_aFailedScreenShowsTheErrorViewAndRetryRestarts() {
            const page = createTemporaryObject(brokenPage, stage)
            verify(page.failed)
            verify(Harness.logged("❌ [APP] /broken: "))
            const retry = findChild(page, "retryButton")
            verify(retry && retry.visible)
            mouseClick(retry)
            verify(Harness.logged("🔄 [APP] Attempting to restart app services..."))
        }
    }
}
