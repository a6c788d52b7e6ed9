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
        Component { id: planCard; PlanCard { width: 400; animated: false } }

        readonly property var monthly: ({ id: "1_month", name: "Monthly Premium", duration: "1 Month", price: "$9.99",
                                          originalPrice: "$12.99", isPopular: false,
                                          features: ["Unlimited bandwidth", "Every server location", "Kill switch"] })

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

        // A card holds its name, duration, price, features and button with its paddings and no
        // empty room, with or without a ribbon or badge; the plans' shape would be far taller.
        function test_aPlanCardIsAsTallAsItsContent_data() {
            return [
                { tag: "plain", popular: false, current: false },
                { tag: "popular", popular: true, current: false },
                { tag: "current", popular: false, current: true },
            ]
        }
        function test_aPlanCardIsAsTallAsItsContent(data) {
            const card = createTemporaryObject(planCard, stage, {
                plan: Object.assign({}, monthly, { isPopular: data.popular }), current: data.current })
            card.height = card.implicitHeight
            waitForRendering(card)
            const button = findChild(card, "planButton")
            const features = []
            for (const child of findAll(card, "planFeature"))
                features.push(child)
            compare(features.length, 3)
            const lastLine = features[2].parent
            const lastFeature = lastLine.mapToItem(card, 0, lastLine.height).y
            verify(Math.abs(button.y - lastFeature - card.featureGap) < 1,
                   "the button follows the features: " + lastFeature + " then " + button.y)
            verify(Math.abs(card.height - (button.y + button.height) - card.contentBottom) < 1, "the bottom padding")
            verify(card.implicitHeight < card.width / 0.65 * 0.75, "far under the shape's height: " + card.implicitHeight)
        }

        // "Current Plan" is the plan's grey with a label as readable as on any other button.
        function test_theCurrentPlanKeepsItsGrey() {
            const card = createTemporaryObject(planCard, stage, { plan: monthly, current: true })
            const button = findChild(card, "planButton")
            compare(button.text, "Current Plan")
            verify(!button.enabled)
            verify(Qt.colorEqual(button.background.color, "#6B7280"), "fill " + button.background.color)
            compare(findChild(button, "buttonLabel").color.a, 1)
            card.upgrading = true
            verify(!button.enabled)
            card.current = false
            verify(button.background.color.a < 1, "another plan's button fades while an upgrade runs")
        }

        function findAll(item, name) {
            let found = item.objectName === name ? [item] : []
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(findAll(item.children[i], name))
            return found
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
