import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The sign-in, upgrade and not-enough-coins prompts.
Item {
    id: stage
    width: 450
    height: 800

TestCase {
    id: testCase
    name: "AccessPrompts"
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

    function init() {
        Harness.reset()
        root = rootView.createObject(stage)
        Views.replaceAll("/home")
    }
    function cleanup() {
        root.destroy()
        root = null
    }

    function test_theSignInPromptLeadsToTheScreenBelowIt() {
        Views.open("LoginModal", { title: "A very long title that cannot possibly fit on one line of this prompt at all",
                                   message: "<i>Plain</i> message" })
        const title = findChild(root, "promptTitle")
        compare(title.lineCount, 1)
        verify(title.truncated)
        compare(findChild(root, "promptMessage").textFormat, Text.PlainText)
        click(findChild(root, "actionButton"))
        verify(!Views.dialogOpen)
        compare(Views.currentRoute, "/auth")
        Views.back()
        compare(Views.currentRoute, "/home", "back returns below the prompt, not to it")
        verify(!Views.dialogOpen)
    }

    // "Later" closes its prompt whatever notice shows; the close icon is the go-back step,
    // which closes a notice on display first.
    function test_laterAndCloseOnlyClose_data() {
        return [
            { tag: "later", prompt: "UpgradeModal", button: "laterButton", notice: false, closes: true },
            { tag: "close", prompt: "UpgradeModal", button: "closeButton", notice: false, closes: true },
            { tag: "sign-in later", prompt: "LoginModal", button: "laterButton", notice: false, closes: true },
            { tag: "later over a notice", prompt: "UpgradeModal", button: "laterButton", notice: true, closes: true },
            { tag: "sign-in later over a notice", prompt: "LoginModal", button: "laterButton", notice: true, closes: true },
            { tag: "close over a notice", prompt: "UpgradeModal", button: "closeButton", notice: true, closes: false },
        ]
    }

    function test_laterAndCloseOnlyClose(data) {
        if (data.notice)
            Views.notify({ title: "Refreshing", text: "A notice on display", top: true, durationMs: 5000 })
        Views.open(data.prompt, data.prompt === "LoginModal" ? { title: "Server Access Required", message: "Sign in first." } : {})
        click(findChild(root, data.button))
        compare(Views.dialogOpen, !data.closes)
        compare(Views.noticeShowing, data.notice && data.closes, "only the go-back step closes the notice")
        compare(Views.currentRoute, "/home")
    }

    function test_theUpgradePromptLeadsToThePlans() {
        Views.open("UpgradeModal")
        compare(findChild(root, "promptTitle").text, "Premium Access Required")
        click(findChild(root, "actionButton"))
        verify(!Views.dialogOpen)
        compare(Views.currentRoute, "/membership-plans")
        verify(Harness.logged("🔄 [UPGRADE] Navigating to membership plans screen..."))
    }

    function test_theCoinsPrompt_data() {
        return [
            { tag: "ads on, rewarded ads off", ads: true, rewarded: false,
              message: "You need at least 50 coins to get 10-minute free VPN access", watch: "Ads Disabled" },
            { tag: "ads off, rewarded ads on", ads: false, rewarded: true,
              message: "Free VPN access is currently disabled. Please upgrade to premium for unlimited access.",
              watch: "Watch Ad (+30 coins)" },
        ]
    }

    function test_theCoinsPrompt(data) {
        Views.open("CoinsModal", { currentCoins: 49, requiredCoins: 50, adsBasedAccess: data.ads, rewardedAds: data.rewarded })
        compare(findChild(root, "coinsMessage").text, data.message)
        compare(findChild(root, "coinsBalance").text, "You have: 49 | Need: 50")
        const watch = findChild(root, "watchAdButton")
        compare(watch.text, data.watch)
        compare(watch.enabled, data.rewarded)
        click(findChild(root, "cancelButton"))
        verify(!Views.dialogOpen)
    }

    function test_theEnginesCoinsPromptOnlyClosesAndLogs() {
        HomeWorld.openCoinsPrompt(49)
        verify(Views.dialogOpen)
        click(findChild(root, "upgradeButton"))
        verify(!Views.dialogOpen)
        verify(Harness.logged("⭐ Upgrade Premium clicked"))
        compare(Views.currentRoute, "/home", "no screen opens")
    }
}
}
