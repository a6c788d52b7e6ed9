import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The home screen: the header by account, the status card by state, the free-session
// countdown, the kill-switch indicator, refresh and sign-out.
TestCase {
    id: testCase
    name: "HomeScreen"
    when: windowShown
    width: 450
    height: 800

    Component {
        id: rootView
        Main { initialRoute: ""; width: 450; height: 800 }
    }

    property var root: null

    function init() { Harness.reset() }
    function cleanup() {
        if (root)
            root.destroy()
        root = null
        Views.reset()
        HomeWorld.stop()
    }
    function showHome(env) {
        HomeWorld.start(env === undefined ? "ENABLE_COIN_SYSTEM=true" : env)
        root = rootView.createObject(testCase)
        Views.replaceAll("/home")
        tryVerify(function() { return findChild(root, "statusCard") !== null })
        return root
    }
    function item(name) { return findChild(root, name) }
    function topDialog() {
        const dialogs = Views.dialogs
        if (dialogs.rowCount() === 0)
            return ""
        const source = String(dialogs.data(dialogs.index(dialogs.rowCount() - 1, 0), Qt.UserRole + 2))
        return source.substring(source.lastIndexOf("/") + 1).replace(".qml", "")
    }

    function test_signedOutHeader() {
        showHome()
        compare(item("coinsText").text, "0")
        verify(item("refreshButton").visible)
        verify(!item("userIcon").visible)
        compare(item("authIcon").iconName, "login")
        mouseClick(item("coinsPill"))
        compare(topDialog(), "LoginModal")
        verify(Harness.logged("🪙 [COINS] Coins clicked"))
    }

    function test_thePlanBadgeAndCrown_data() {
        return [
            { tag: "1_MONTH active", plan: "1_MONTH", status: "Active", badge: "1M", crown: true },
            { tag: "1_month expired", plan: "1_month", status: "expired", badge: "1M", crown: false },
            { tag: "newcomer bonus", plan: "newcomer_bonus", status: "active", badge: "🎁", crown: true },
            { tag: "free", plan: "free", status: "active", badge: "", crown: false },
            { tag: "unknown plan", plan: "lifetime", status: "active", badge: "", crown: false },
        ]
    }

    function test_thePlanBadgeAndCrown(data) {
        showHome()
        HomeWorld.signInAs("member", { active_membership_plan: data.plan, membership_status: data.status })
        verify(item("userIcon").visible)
        compare(item("authIcon").iconName, "logout")
        compare(item("planBadge").visible, data.badge !== "")
        if (data.badge)
            compare(item("planBadgeText").text, data.badge)
        compare(item("crown").visible, data.crown)
    }

    function test_theStatusCardFollowsTheState_data() {
        return [
            { tag: "disconnected", status: VpnStatus.Disconnected, title: "Disconnected", caption: "Your connection is not secure", gap: 4 },
            { tag: "connecting", status: VpnStatus.Connecting, title: "Connecting", caption: "Establishing secure connection...", gap: 4 },
            { tag: "establishing", status: VpnStatus.Establishing, title: "Establishing", caption: "Verifying VPN tunnel establishment...", gap: 4 },
            { tag: "connected", status: VpnStatus.Connected, title: "Connected", caption: "Your connection is secure and protected", gap: 2 },
            { tag: "disconnecting", status: VpnStatus.Disconnecting, title: "Disconnecting", caption: "Disconnecting from server...", gap: 4 },
        ]
    }

    function test_theStatusCardFollowsTheState(data) {
        showHome()
        HomeWorld.setStatus(data.status)
        compare(item("statusTitle").text, data.title)
        compare(item("statusCaption").text, data.caption)
        compare(item("statusTitle").color, data.status === VpnStatus.Connected ? Qt.color("#10B981") : Qt.color("#F59E0B"))
        fuzzyCompare(item("sliderGap").height, Responsive.hp(data.gap), 0.5)
    }

    function test_theFreeSessionCountdown() {
        showHome("ENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_COIN_SYSTEM=true\nENABLE_FREE_VPN_SESSIONS=true")
        verify(!item("freeSessionTimer").visible)
        compare(item("freeSessionTimer").height, 0)
        HomeWorld.startFreeSession()
        tryCompare(item("countdown"), "text", "10:00 remaining")
        HomeWorld.run(535 * 1000)
        compare(item("countdown").text, "01:05 remaining")
        HomeWorld.run(60 * 1000)
        compare(item("countdown").text, "00:05 remaining")
    }

    function test_theKillSwitchIndicatorShowsTheSetting() {
        showHome()
        compare(item("killSwitchText").text, "Kill Switch: OFF")
        HomeWorld.setKillSwitch(true)
        compare(item("killSwitchText").text, "Kill Switch: ON", "on while the tunnel is down")
    }

    function test_refreshShowsItsNoticeAndRefreshesTheLists() {
        showHome()
        HomeWorld.run(100)
        mouseClick(item("refreshButton"))
        compare(Views.notice.text, "Refreshing...")
        compare(Views.notice.title, "")
        HomeWorld.run(2000)
        verify(!Views.noticeShowing)
        verify(App.serverController.quickServers.length > 0)
    }

    function test_signOutAsksFirstThenSaysSo() {
        showHome()
        HomeWorld.signInAs("member")
        mouseClick(item("authIcon"))
        compare(topDialog(), "LogoutDialog")
        mouseClick(item("logoutCancel"))
        compare(topDialog(), "")
        verify(App.authController.currentUser !== undefined)
        mouseClick(item("authIcon"))
        mouseClick(item("logoutConfirm"))
        compare(topDialog(), "")
        compare(Views.notice.title, "Logged Out")
        compare(Views.notice.text, "You have been successfully logged out")
        HomeWorld.run(3000)
        compare(App.authController.currentUser, undefined)
    }

    function test_theLogoLeadsToTheDashboard() {
        showHome()
        mouseClick(item("logo"))
        compare(Views.currentRoute, "/dashboard")
    }
}
