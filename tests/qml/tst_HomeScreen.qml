import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The home screen: the header's account controls, the status card, the free-session
// countdown, the kill-switch indicator and the refresh.
Item {
    id: stage
    width: 450
    height: 800

TestCase {
    id: testCase
    name: "HomeScreen"
    when: windowShown

    Component {
        id: rootView
        Main { initialRoute: ""; width: 450; height: 800 }
    }

    property var root: null

    // Lets layouts and dialogs settle, then clicks like a user.
    function click(item, x, y) {
        wait(50)
        if (x === undefined)
            mouseClick(item)
        else
            mouseClick(item, x, y)
        wait(20)
    }

    function init() { Harness.reset() }
    function cleanup() {
        ResponsiveState.textScale = 1
        if (root)
            root.destroy()
        root = null
        HomeWorld.stop()
    }

    // signedInAs: an account signed in at the stand-in before the screen is built, as after
    // the sign-in screen.
    function showHome(env, signedInAs) {
        HomeWorld.start(env === undefined ? "ENABLE_COIN_SYSTEM=true" : env)
        if (signedInAs) {
            HomeWorld.signInThroughBackend(signedInAs)
            Views.closeNotice()
        }
        root = rootView.createObject(stage)
        Views.replaceAll("/home")
        tryVerify(function() { return findChild(root, "homeFlickable") !== null }, Harness.hangLimitMs)
        return root
    }
    function item(name) {
        const found = findChild(root, name)
        verify(found, name + " is on the screen")
        return found
    }
    function topDialog() {
        const dialogs = Views.dialogs
        if (dialogs.rowCount() === 0)
            return ""
        const source = String(dialogs.data(dialogs.index(dialogs.rowCount() - 1, 0), Qt.UserRole + 2))
        return source.substring(source.lastIndexOf("/") + 1).replace(".qml", "")
    }
    function sameColor(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), what + ": " + actual + " is not " + expected)
    }
    // Lets virtual time pass until done() holds; a budget of steps and of real time turns a
    // stall into a failure.
    function runUntil(done, what) {
        const started = Date.now()
        for (let step = 0; step < 100 && !done() && Date.now() - started < 30000; ++step)
            HomeWorld.run(500)
        verify(done(), what)
    }
    function refresher() { return item("homeRefresh") }

    // ---- header ----

    function test_theLogoOpensTheDashboard() {
        showHome()
        click(item("logo"))
        compare(Views.currentRoute, "/dashboard")
        Views.back()
        compare(Views.currentRoute, "/home", "the home screen stays beneath")
    }

    function test_theCoinsPill_data() {
        return [
            { tag: "coin system off", env: "ENABLE_COIN_SYSTEM=false", user: "", shown: false },
            { tag: "signed out", env: "ENABLE_COIN_SYSTEM=true", user: "", shown: true, coins: "0", prompt: true },
            { tag: "signed in", env: "ENABLE_COIN_SYSTEM=true", user: "coins", shown: true, coins: "80", prompt: false },
        ]
    }

    function test_theCoinsPill(data) {
        showHome(data.env)
        if (data.user)
            HomeWorld.signInAs(data.user)
        const pill = item("coinsPill")
        compare(pill.visible, data.shown)
        if (!data.shown)
            return
        compare(item("coinsText").text, data.coins)
        click(pill)
        verify(Harness.logged("🪙 [COINS] Coins clicked"))
        compare(topDialog(), data.prompt ? "LoginModal" : "")
        if (data.prompt) {
            compare(item("promptTitle").text, "Earn Coins! 🪙")
            compare(item("promptMessage").text,
                    "Login to start earning coins by watching ads and unlock premium VPN features.")
        }
    }

    function test_theUserIconCarriesThePlan_data() {
        return [
            { tag: "1_MONTH Active", plan: "1_MONTH", status: "Active", badge: "1M", color: "#6D4C41", crown: true },
            { tag: "1_month expired", plan: "1_month", status: "expired", badge: "1M", color: "#6D4C41", crown: false },
            { tag: "newcomer_bonus", plan: "newcomer_bonus", status: "active", badge: "🎁", color: "#000000", crown: true },
            { tag: "6_months", plan: "6_months", status: "active", badge: "6M", color: "#1E88E5", crown: true },
            { tag: "free", plan: "free", status: "active", badge: "", crown: false },
            { tag: "unknown plan", plan: "gold", status: "active", badge: "", crown: false },
        ]
    }

    function test_theUserIconCarriesThePlan(data) {
        showHome()
        verify(!item("userIcon").visible, "no user icon while signed out")
        HomeWorld.signInAs("member", { active_membership_plan: data.plan, membership_status: data.status })
        verify(item("userIcon").visible)
        compare(item("planBadge").visible, data.badge !== "")
        if (data.badge !== "") {
            compare(item("planBadgeText").text, data.badge)
            sameColor(item("planBadge").color, data.color, "badge colour")
        }
        compare(item("crown").visible, data.crown)
        click(item("userIcon"))
        compare(Views.currentRoute, "/profile")
    }

    function test_signedOutTheAuthIconLeadsToSignIn() {
        showHome()
        const icon = item("authIcon")
        compare(icon.toolTip, "Login")
        compare(icon.iconName, "login")
        click(icon)
        compare(Views.currentRoute, "/auth")
    }

    function test_theSignOutDialog_data() {
        return [{ tag: "cancel", confirm: false }, { tag: "logout", confirm: true }]
    }

    function test_theSignOutDialog(data) {
        showHome()
        HomeWorld.signInAs("member")
        const icon = item("authIcon")
        compare(icon.toolTip, "Logout")
        click(icon)
        compare(topDialog(), "LogoutDialog")
        click(item(data.confirm ? "logoutConfirm" : "logoutCancel"))
        compare(topDialog(), "")
        if (!data.confirm) {
            verify(App.authController.currentUser, "Cancel keeps the account")
            return
        }
        compare(Views.notice.title, "Logged Out")
        compare(Views.notice.text, "You have been successfully logged out")
        runUntil(function() { return !App.authController.currentUser }, "the sign-out ends")
        compare(item("authIcon").toolTip, "Login")
        verify(!item("userIcon").visible)
    }

    // ---- status, countdown, kill switch ----

    function test_theStatusCardFollowsTheState_data() {
        return [
            { tag: "disconnected", status: Vpn.Disconnected, caption: "Your connection is not secure",
              color: "#F59E0B", turning: false },
            { tag: "connecting", status: Vpn.Connecting, caption: "Establishing secure connection...",
              color: "#F59E0B", turning: true },
            { tag: "establishing", status: Vpn.Establishing, caption: "Verifying VPN tunnel establishment...",
              color: "#F59E0B", turning: true },
            { tag: "connected", status: Vpn.Connected, caption: "Your connection is secure and protected",
              color: "#10B981", turning: false },
            { tag: "disconnecting", status: Vpn.Disconnecting, caption: "Disconnecting from server...",
              color: "#F59E0B", turning: true },
        ]
    }

    function test_theStatusCardFollowsTheState(data) {
        showHome()
        HomeWorld.setStatus(data.status)
        compare(item("statusCaption").text, data.caption)
        compare(item("statusTitle").text, App.vpnController.statusText)
        sameColor(item("statusTitle").color, data.color, "title colour")
        compare(item("statusCard").turning, data.turning)
    }

    // The slider the user has just moved stays where it was as the state changes, and all
    // below it with it, also where a large text scale wraps one state's caption and not another's.
    function test_theSliderKeepsItsPlaceInEveryState_data() {
        return [{ tag: "no text scale", scale: 1 }, { tag: "large text scale", scale: 1.75 }]
    }

    function test_theSliderKeepsItsPlaceInEveryState(data) {
        ResponsiveState.textScale = data.scale
        showHome()
        HomeWorld.setStatus(Vpn.Disconnected)
        // The places the body column gives the slider and the card: their entry motions scale
        // and slide what they hold, so the held items' own positions move until they end.
        const sliderSlot = item("connectionSlider").parent.parent
        const column = sliderSlot.parent
        let cardSlot = item("networkCard")
        while (cardSlot.parent !== column)
            cardSlot = cardSlot.parent
        waitForRendering(column)
        const sliderAt = sliderSlot.y
        const cardAt = cardSlot.y
        for (const status of [Vpn.Connecting, Vpn.Establishing, Vpn.Connected, Vpn.Disconnecting, Vpn.Disconnected]) {
            HomeWorld.setStatus(status)
            waitForRendering(column)
            compare(sliderSlot.y, sliderAt, "the slider in state " + status)
            compare(cardSlot.y, cardAt, "the network card in state " + status)
        }
    }

    // A changing state turns the icon once and then sweeps the shimmer across it, never both
    // at once; a settled state only sweeps. The badge itself never fades.
    function test_theStatusIconTurnsThenShimmers_data() {
        return [
            { tag: "connecting", status: Vpn.Connecting, turning: true },
            { tag: "disconnected", status: Vpn.Disconnected, turning: false },
        ]
    }

    function test_theStatusIconTurnsThenShimmers(data) {
        showHome()
        HomeWorld.setStatus(data.status)
        const icon = item("statusIcon")
        const shimmer = item("statusShimmer")
        const badge = item("statusBadge")
        let turned = false
        let swept = false
        tryVerify(function() {
            const turning = icon.rotation % 360 !== 0
            if (turning && shimmer.visible)
                fail("the shimmer runs while the icon turns")
            turned = turned || turning
            swept = swept || shimmer.visible
            if (badge.opacity !== 1)
                fail("the badge fades")
            return swept && turned === data.turning
        }, 20000, "one turn, then the shimmer")
        if (!data.turning)
            compare(icon.rotation, 0, "a settled state's icon stays still")
    }

    function test_theKillSwitchIndicatorShowsTheSetting_data() {
        return [
            { tag: "on", on: true, text: "Kill Switch: ON", color: "#10B981" },
            { tag: "off", on: false, text: "Kill Switch: OFF", color: "#9E9E9E" },
        ]
    }

    function test_theKillSwitchIndicatorShowsTheSetting(data) {
        showHome()
        HomeWorld.setKillSwitch(data.on)
        compare(App.vpnController.status, Vpn.Disconnected, "the setting alone, with the tunnel down")
        compare(item("killSwitchText").text, data.text)
        sameColor(item("killSwitchText").color, data.color, "indicator colour")
    }

    // Off is a still grey orb at sp(12), also after the pulse of "on" was stopped midway.
    function test_theKillSwitchOrbIsStillWhenOff_data() {
        return [
            { tag: "never on", pulsed: false },
            { tag: "switched off while pulsing", pulsed: true },
        ]
    }

    function test_theKillSwitchOrbIsStillWhenOff(data) {
        showHome()
        const orb = item("killSwitchOrb")
        if (data.pulsed) {
            HomeWorld.setKillSwitch(true)
            compare(orb.width, Responsive.sp(22))
            // The pulse starts from its smallest scale and moves on from there at the next frames,
            // whenever they come.
            compare(orb.scale, 0.8)
            tryVerify(function() { return orb.scale !== 0.8 }, Harness.hangLimitMs, "the pulse is under way")
        }
        HomeWorld.setKillSwitch(false)
        compare(orb.width, Responsive.sp(12))
        sameColor(orb.color, "#9E9E9E", "orb colour")
        compare(orb.scale, 1)
        const scale = orb.scale
        wait(300)
        compare(orb.scale, scale, "the orb stays still")
    }

    function test_theFreeSessionCountsDown() {
        showHome("ENABLE_COIN_SYSTEM=true\nENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_FREE_VPN_SESSIONS=true")
        const timer = item("freeSessionTimer")
        verify(!timer.visible, "no countdown without a session")
        compare(timer.implicitHeight, 0)
        HomeWorld.startFreeSession()
        verify(App.vpnController.isFreeSessionActive)
        tryVerify(function() { return timer.visible }, Harness.hangLimitMs)
        compare(item("countdown").text, "10:00 remaining")
        // The countdown takes its own room: the slider moves down below it.
        const slider = item("connectionSlider")
        const below = timer.height + Responsive.hp(2) + item("sliderGap").height
        tryVerify(function() { return slider.mapToItem(timer, 0, 0).y >= below - 1 }, Harness.hangLimitMs,
                  "the slider sits below the countdown")
        HomeWorld.run(535000, 5000)
        compare(item("countdown").text, "01:05 remaining")
        HomeWorld.run(60000, 5000)
        compare(item("countdown").text, "00:05 remaining")
        runUntil(function() { return !timer.visible }, "the countdown goes when the session ends")
        compare(timer.implicitHeight, 0)
    }

    // ---- refresh ----

    function test_theRefreshButtonRunsTheRefresh_data() {
        return [{ tag: "signed out", user: "" }, { tag: "signed in", user: "member" }]
    }

    function test_theRefreshButtonRunsTheRefresh(data) {
        showHome(undefined, data.user)
        HomeWorld.loadNetworkAndServers()
        const lookups = HomeWorld.requestCount("/ipify")
        const fetches = HomeWorld.requestCount("/custom/v1/servers")
        const profiles = HomeWorld.requestCount("/custom/v1/user/profile")
        // The first server answer fails: the refresh then waits on virtual time for its retry,
        // so it is still running when looked at, whatever the machine's speed.
        HomeWorld.failNext("/custom/v1/servers", 500, 1)
        const button = item("refreshButton")
        compare(button.toolTip, "Refresh (F5)")
        click(button)
        compare(Views.notice.text, "Refreshing...")
        compare(Views.notice.title, "")
        verify(refresher().isRefreshing)
        runUntil(function() { return !refresher().isRefreshing }, "the refresh ends")
        verify(!Views.noticeShowing, "the notice is gone after its second")
        verify(HomeWorld.requestCount("/ipify") > lookups, "the public address was looked up again")
        compare(HomeWorld.requestCount("/custom/v1/servers") - fetches, 2, "the failed fetch and its retry")
        compare(HomeWorld.requestCount("/custom/v1/user/profile") - profiles, data.user ? 1 : 0, "the profile only when signed in")
        compare(!!App.authController.currentUser, data.user !== "", "the account stays as it was")
    }

    function test_aPullDownRefreshes() {
        showHome()
        HomeWorld.loadNetworkAndServers()
        const page = item("homeFlickable")
        const indicator = item("pullIndicator")
        verify(!indicator.visible)
        const fetches = HomeWorld.requestCount("/custom/v1/servers")
        HomeWorld.failNext("/custom/v1/servers", 500, 1)
        mouseDrag(page, page.width / 2, 100, 0, Responsive.hp(25), Qt.LeftButton, Qt.NoModifier, 30)
        verify(refresher().isRefreshing, "a pull past the threshold starts the refresh")
        verify(indicator.visible)
        runUntil(function() { return !refresher().isRefreshing }, "the refresh ends")
        verify(!indicator.visible, "the indicator goes with the refresh")
        compare(HomeWorld.requestCount("/custom/v1/servers") - fetches, 2, "the failed fetch and its retry")
    }

    // Notices come and go over the home screen, but never over what a user reaches for or
    // reads: every notice shows below the header's buttons, clear of the slider and the server
    // tiles.
    function test_noticesLeaveTheHeaderAndTheSliderClear_data() {
        const sizes = [[450, 800], [700, 900], [1200, 1000]]
        const rows = []
        for (const scale of [1, 1.75])
            for (const size of sizes)
                rows.push({ tag: size[0] + (scale === 1 ? "" : " at 175 %"), width: size[0], height: size[1], scale: scale })
        return rows
    }
    function test_noticesLeaveTheHeaderAndTheSliderClear(data) {
        showHome(undefined, "member")
        root.width = data.width
        root.height = data.height
        ResponsiveState.textScale = data.scale
        wait(50)
        function bottomIn(name) {
            const found = item(name)
            return found.mapToItem(root, 0, found.height).y
        }
        const header = Math.max(bottomIn("refreshButton"), bottomIn("authIcon"), bottomIn("userIcon"))
        Views.notify({ title: "Profile Updated", text: "Your profile has been refreshed", top: true, durationMs: 3000 })
        let bar = item("noticeBar")
        verify(bar.y >= header, "the top notice at " + bar.y + " covers the header's buttons down to " + header)
        Views.closeNotice()
        tryVerify(function() { return !findChild(root, "noticeBar") }, Harness.hangLimitMs)

        Views.notify({ title: "VPN Connected", text: "Please disconnect VPN first before selecting a different server",
                       iconCodePoint: 61709, marginWp: 4, cornerRadiusWp: 3, durationMs: 5000 })
        bar = item("noticeBar")
        verify(bar.y >= header, "the bottom notice at " + bar.y + " covers the header's buttons down to " + header)
        for (const name of ["connectionSlider", "serverSection"]) {
            const top = item(name).mapToItem(root, 0, 0).y
            verify(bar.y + bar.height <= top || bar.y >= bottomIn(name), "the bottom notice covers " + name)
        }
    }
}
}
