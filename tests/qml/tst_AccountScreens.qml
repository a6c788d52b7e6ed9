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
        Component { id: membershipRow; MembershipRow {} }
        Component { id: infoRow; InfoRow {} }

        readonly property var monthly: ({ id: "1_month", name: "Monthly Premium", duration: "1 Month", price: "$9.99",
                                          originalPrice: "$12.99", isPopular: false,
                                          features: ["Unlimited bandwidth", "Every server location", "Kill switch"] })

        function init() {
            Harness.reset()
        }
        function cleanup() {
            ResponsiveState.setWindowSize(450, 800)
            ResponsiveState.textScale = 1
        }

        function test_plansWithoutAControllerShowTheEmptyState() {
            const screen = createTemporaryObject(plans, stage)
            compare(findChild(screen, "emptyTitle").text, "No Plans Available")
            verify(findChild(screen, "emptyRefresh").visible)
            verify(!findChild(screen, "statusCard").visible)
            compare(findChild(screen, "plansTitle").text, "Unlock Premium Features")
            verify(Harness.logged("🔍 [MEMBERSHIP] Building plans grid with 0 plans"))
        }

        // The grid takes its columns from the window and spans it, with margins and gaps of 4% of
        // its width, while the header keeps to the content column of the other screens.
        function test_plansGridFollowsItsWindow_data() {
            return [
                { tag: "450", width: 450, height: 800, columns: 1, cardWidth: 414, column: 414 },
                { tag: "599", width: 599, height: 800, columns: 1, cardWidth: 551.08, column: 551.08 },
                { tag: "700", width: 700, height: 900, columns: 2, cardWidth: 308, column: 588.8 },
                { tag: "1200", width: 1200, height: 1000, columns: 3, cardWidth: 336, column: 588.8 },
            ]
        }
        function test_plansGridFollowsItsWindow(data) {
            ResponsiveState.setWindowSize(data.width, data.height)
            const screen = createTemporaryObject(plans, stage, { width: data.width, height: data.height })
            const grid = findChild(screen, "plansGrid")
            compare(grid.cardColumns, data.columns)
            fuzzyCompare(grid.cardWidth, data.cardWidth, 0.01)
            fuzzyCompare(findChild(screen, "plansTitle").width, data.column, 0.01)
        }

        // A wider window never shows a plan's text smaller than the 450 x 800 start window.
        function test_planTextNeverShrinksInAWiderWindow_data() {
            return [
                { tag: "700", width: 700, height: 900 },
                { tag: "1200", width: 1200, height: 1000 },
            ]
        }
        function test_planTextNeverShrinksInAWiderWindow(data) {
            const names = ["badgeSize", "nameSize", "durationSize", "priceSize", "originalPriceSize", "featureSize"]
            const card = createTemporaryObject(planCard, stage, { plan: monthly })
            const atStart = names.map(function(name) { return card[name] })
            ResponsiveState.setWindowSize(data.width, data.height)
            for (let i = 0; i < names.length; ++i)
                verify(card[names[i]] >= atStart[i], names[i] + ": " + card[names[i]] + " against " + atStart[i])
        }

        // At a large system text scale, in the narrowest card of a wide window, every feature
        // shows whole and the button stays below them: the card grows with its text.
        function test_aPlanCardHoldsItsTextAtALargeTextScale() {
            ResponsiveState.setWindowSize(700, 900)
            ResponsiveState.textScale = 1.75
            const card = createTemporaryObject(planCard, stage, {
                width: 308, plan: Object.assign({}, monthly, { features: monthly.features.concat(["One device support"]) }) })
            card.height = card.implicitHeight
            waitForRendering(card)
            const button = findChild(card, "planButton")
            for (const feature of findAll(card, "planFeature")) {
                const bottom = feature.mapToItem(card, 0, feature.height).y
                verify(bottom <= button.y, feature.text + " ends at " + bottom + ", above the button at " + button.y)
                verify(!feature.truncated, feature.text + " shows whole")
            }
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

        // The plans' usual names show whole in the grid's cards at every window size and text
        // scale: a name takes a smaller size first, then the row holds fewer cards.
        function test_usualPlanNamesShowWhole_data() {
            const rows = []
            for (const size of [[450, 800], [700, 900], [1200, 1000]])
                for (const scale of [1, 1.75])
                    rows.push({ tag: size[0] + " at " + scale, width: size[0], height: size[1], scale: scale })
            return rows
        }
        function test_usualPlanNamesShowWhole(data) {
            ResponsiveState.setWindowSize(data.width, data.height)
            ResponsiveState.textScale = data.scale
            const screen = createTemporaryObject(plans, stage, { width: data.width, height: data.height })
            const grid = findChild(screen, "plansGrid")
            if (data.scale === 1)
                compare(grid.cardColumns, AccountText.gridColumns(data.width), "the designed columns")
            for (const name of AccountText.plansPlanNames()) {
                const card = createTemporaryObject(planCard, stage, {
                    width: grid.cardWidth, inset: grid.cardInset, plan: Object.assign({}, monthly, { name: name }) })
                waitForRendering(card)
                verify(!findChild(card, "planName").truncated, name + " in a card of " + grid.cardWidth)
            }
        }

        // A plan's two-line name keeps its break in a phone-sized window; a wider one shows it
        // on one line where the line fits the row, else at its break.
        function test_aPlanNameTakesOneLineWhereItFits_data() {
            return [
                { tag: "phone", width: 450, height: 800, rowWidth: 378, text: "One Month\nPremium" },
                { tag: "wide", width: 700, height: 900, rowWidth: 537, text: "One Month Premium" },
                { tag: "wide, narrow row", width: 700, height: 900, rowWidth: 200, text: "One Month\nPremium" },
            ]
        }
        function test_aPlanNameTakesOneLineWhereItFits(data) {
            ResponsiveState.setWindowSize(data.width, data.height)
            const row = createTemporaryObject(membershipRow, stage, {
                width: data.rowWidth, label: "Current Plan", value: AccountText.profilePlanName("1_month") })
            compare(findChild(row, "membershipValue").text, data.text)
        }

        // A value a little too long for its row at a large text scale (an e-mail address)
        // takes a smaller size and shows whole.
        function test_anAddressShowsWholeAtALargeTextScale() {
            ResponsiveState.textScale = 1.75
            const row = createTemporaryObject(infoRow, stage, {
                width: 378, iconName: "email", label: "Email", value: "member@halvovpn.test" })
            waitForRendering(row)
            const value = findChild(row, "infoValue")
            verify(!value.truncated, "the address shows whole")
            verify(value.contentWidth <= value.width + 1, "within its row")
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
