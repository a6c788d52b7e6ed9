import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The account screens with nobody signed in and no services: what each shows by itself.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        name: "AccountScreens"
        when: windowShown

        Component { id: plans; MembershipPlansScreen { width: 450; height: 800 } }
        Component { id: profile; ProfileScreen { width: 450; height: 800 } }
        Component { id: support; SupportScreen { width: 450; height: 800 } }

        function init() {
            Harness.reset()
        }
        function cleanup() {
            ResponsiveState.setWindowSize(450, 800)
        }

        function test_plansWithoutAControllerShowTheEmptyState() {
            const screen = createTemporaryObject(plans, stage)
            compare(findChild(screen, "emptyTitle").text, "No Plans Available")
            verify(findChild(screen, "emptyRefresh").visible)
            verify(!findChild(screen, "statusCard").visible)
            compare(findChild(screen, "plansTitle").text, "Unlock Premium Features")
            verify(Harness.logged("🔍 [MEMBERSHIP] Building plans grid with 0 plans"))
        }

        // A wide window's grid sits in the same column as a 700 one's and keeps its cards.
        function test_plansGridShapeFollowsItsColumn_data() {
            return [
                { tag: "450", width: 450, height: 800, columns: 1, ratio: 0.65 },
                { tag: "700", width: 700, height: 900, columns: 2, ratio: 0.6 },
                { tag: "1200", width: 1200, height: 1000, columns: 2, ratio: 0.6 },
            ]
        }
        function test_plansGridShapeFollowsItsColumn(data) {
            ResponsiveState.setWindowSize(data.width, data.height)
            const screen = createTemporaryObject(plans, stage, { width: data.width, height: data.height })
            const grid = findChild(screen, "plansGrid")
            compare(grid.cardColumns, data.columns)
            compare(grid.ratio, data.ratio)
        }

        function test_profileSignedOutOffersLogin() {
            const screen = createTemporaryObject(profile, stage)
            verify(findChild(screen, "signedOutView").visible)
            verify(!findChild(screen, "profilePage").visible)
        }

        function test_supportWithoutBackendOffersRetry() {
            const screen = createTemporaryObject(support, stage)
            const error = findChild(screen, "supportError")
            tryCompare(error, "visible", true, Harness.hangLimitMs)
            verify(!findChild(screen, "telegramEntry").visible)
            verify(Icons.glyph(findChild(screen, "supportRetry").iconCodePoint) !== "", "Retry shows its refresh icon")
        }
    }
}
