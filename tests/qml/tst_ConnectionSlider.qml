import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The connection slider on the home screen: who may drag, the prompt a blocked gesture
// opens, the knob's places and the hand-off of a completed drag.
Item {
    id: stage
    width: 450
    height: 800

TestCase {
    id: testCase
    name: "ConnectionSlider"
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
    }
    function cleanup() {
        if (root)
            root.destroy()
        root = null
        HomeWorld.stop()
    }

    function showHome(env) {
        HomeWorld.start(env || "")
        root = rootView.createObject(stage)
        Views.replaceAll("/home")
        const slider = findChild(root, "connectionSlider")
        verify(slider, "the home screen shows the slider")
        tryVerify(function() { return findChild(root, "knob") !== null }, Harness.hangLimitMs)
        waitForRendering(slider)
        return slider
    }

    function findAll(item, name) {
        let found = []
        if (item.objectName === name)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(findAll(item.children[i], name))
        return found
    }
    function knob(slider) { return findChild(slider, "knob") }
    function track(slider) { return findChild(slider, "track") }

    // A drag over the track by dx, from the knob's centre, with real mouse events.
    function dragKnob(slider, dx) {
        const k = knob(slider)
        const at = k.mapToItem(track(slider), k.width / 2, k.height / 2)
        mouseDrag(findChild(slider, "gestures"), at.x, at.y, dx, 0, Qt.LeftButton, Qt.NoModifier, 20)
        wait(20)
    }
    function tap(slider) {
        const k = knob(slider)
        const at = k.mapToItem(track(slider), k.width / 2, k.height / 2)
        click(findChild(slider, "gestures"), at.x, at.y)
        wait(20)
    }
    function topDialog() {
        const dialogs = Views.dialogs
        if (dialogs.rowCount() === 0)
            return ""
        const source = String(dialogs.data(dialogs.index(dialogs.rowCount() - 1, 0), Qt.UserRole + 2))
        return source.substring(source.lastIndexOf("/") + 1).replace(".qml", "")
    }
    function topProperties() {
        const dialogs = Views.dialogs
        return dialogs.data(dialogs.index(dialogs.rowCount() - 1, 0), Qt.UserRole + 3)
    }

    function test_aBlockedGestureOpensItsOnePrompt_data() {
        return [
            { tag: "signed out", env: "", user: "", dialog: "LoginModal", title: "VPN Access Required" },
            { tag: "member, device limit reached", env: "", user: "member", limit: true, dialog: "DeviceLimitDialog" },
            { tag: "no plan, ads off", env: "ENABLE_ADS_BASED_VPN_ACCESS=false", user: "coins",
              changes: { rewarded_coins: 500 }, dialog: "UpgradeModal" },
            { tag: "no plan, ads on, 49 coins", env: "ENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_COIN_SYSTEM=true",
              user: "coins", changes: { rewarded_coins: 49 }, dialog: "CoinsModal" },
            { tag: "no plan, ads on, 49 coins, coin system off",
              env: "ENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_COIN_SYSTEM=false",
              user: "coins", changes: { rewarded_coins: 49 }, dialog: "" },
        ]
    }

    function test_aBlockedGestureOpensItsOnePrompt(data) {
        for (const gesture of ["drag", "tap"]) {
            const slider = showHome(data.env)
            if (data.user)
                HomeWorld.signInAs(data.user, data.changes || {})
            if (data.limit) {
                HomeWorld.answerDeviceLimit({ can_connect: false, max_devices: 3, active_devices: 3 })
                App.sliderController.refreshDeviceLimit()
                HomeWorld.run(100)
                verify(App.sliderController.isDeviceLimitReached)
            }
            if (gesture === "drag")
                dragKnob(slider, Responsive.wp(41))
            else
                tap(slider)
            HomeWorld.run(1000)
            compare(topDialog(), data.dialog, gesture)
            compare(App.vpnController.status, Vpn.Disconnected, "nothing reached the access gate")
            compare(HomeWorld.connects, 0)
            if (data.title)
                compare(topProperties().title, data.title)
            if (data.dialog === "CoinsModal") {
                compare(topProperties().currentCoins, 49)
                compare(topProperties().requiredCoins, 50)
            }
            cleanup()
            init()
        }
    }

    function test_aShortDragSpringsBack() {
        const slider = showHome("")
        HomeWorld.signInAs("member")
        dragKnob(slider, Responsive.wp(20))
        HomeWorld.run(1000)
        compare(HomeWorld.connects, 0)
        compare(App.sliderController.dragPosition, 0)
        tryCompare(knob(slider), "x", Responsive.wp(2), Harness.hangLimitMs)
    }

    function test_transitionalStatesCentreTheKnobAndIgnoreGestures_data() {
        return [
            { tag: "connecting", status: Vpn.Connecting },
            { tag: "establishing", status: Vpn.Establishing },
            { tag: "disconnecting", status: Vpn.Disconnecting },
        ]
    }

    function test_transitionalStatesCentreTheKnobAndIgnoreGestures(data) {
        const slider = showHome("")
        HomeWorld.setStatus(data.status)
        tryCompare(findChild(slider, "knobWord"), "text", "...", Harness.hangLimitMs)
        tryCompare(knob(slider), "x", Responsive.wp(22.5), Harness.hangLimitMs)
        dragKnob(slider, Responsive.wp(30))
        tap(slider)
        compare(topDialog(), "", "signed out, yet no prompt in a transitional state")
        verify(!App.sliderController.isDragging)
    }

    function test_theDeviceLimitDialogListsTheDevices() {
        const slider = showHome("")
        HomeWorld.signInAs("member")
        HomeWorld.answerDeviceLimit({ can_connect: false, max_devices: 3, active_devices: 2 })
        HomeWorld.answerActiveConnections([
            { id: 1, device_id: "other", device_name: "<b>Office PC</b>", server_name: "Frankfurt", duration_seconds: 3700 },
            { id: 2, device_id: "x" },
        ])
        App.sliderController.refreshDeviceLimit()
        HomeWorld.run(100)
        tap(slider)
        HomeWorld.run(100)
        compare(topDialog(), "DeviceLimitDialog")
        const dialog = findChild(root, "deviceCountLine")
        verify(dialog)
        compare(dialog.text, "You have 3 devices")
        tryVerify(function() { return findChild(root, "deviceRow") !== null }, Harness.hangLimitMs)
        const names = []
        const details = []
        for (const row of findAll(root, "deviceName"))
            names.push(row.text)
        for (const row of findAll(root, "deviceDetail"))
            details.push(row.text)
        compare(names, ["<b>Office PC</b>", "Unknown Device"])
        compare(details, ["Frankfurt • 1h", "Unknown • 0s"])
        verify(findAll(root, "deviceName")[0].textFormat === Text.PlainText)

        click(root, 5, 5)
        compare(topDialog(), "DeviceLimitDialog", "a click outside does not close it")
        click(findChild(root, "goToProfile"))
        compare(topDialog(), "")
        compare(Views.currentRoute, "/profile")
        verify(Harness.logged("📱 [SLIDER] Navigating to Profile for device management"))
    }

    // A long list is built as it scrolls into view, inside the dialog's box.
    function test_theDeviceLimitDialogBuildsTheRowsInView() {
        HomeWorld.start("")
        HomeWorld.signInAs("member")
        const many = []
        for (let i = 0; i < 60; ++i)
            many.push({ id: i + 1, device_id: "device-" + i, device_name: "Device " + i, server_name: "Frankfurt", duration_seconds: 90 })
        HomeWorld.answerActiveConnections(many)
        const dialog = createTemporaryObject(limitDialog, stage, { maxDevices: 3, width: 400, height: 700 })
        tryVerify(function() { HomeWorld.run(100); return findChild(dialog, "deviceRow") !== null }, Harness.hangLimitMs)
        const list = findChild(dialog, "deviceList")
        compare(list.count, 60)
        const built = findAll(dialog, "deviceRow").length
        verify(built > 0 && built < 60, built + " rows built")
        verify(list.contentHeight > list.height, "the rest scroll")
        list.positionViewAtEnd()
        tryVerify(function() { return findAll(dialog, "deviceName").some(function(row) { return row.text === "Device 59" }) }, Harness.hangLimitMs)
    }

    function test_formatDuration_data() {
        return [
            { tag: "0", n: 0, text: "0s" }, { tag: "59", n: 59, text: "59s" }, { tag: "60", n: 60, text: "1m" },
            { tag: "3599", n: 3599, text: "59m" }, { tag: "3600", n: 3600, text: "1h" },
            { tag: "86399", n: 86399, text: "23h" }, { tag: "86400", n: 86400, text: "1d" },
            { tag: "200000", n: 200000, text: "2d" },
        ]
    }

    Component { id: limitDialog; DeviceLimitDialog {} }

    function test_formatDuration(data) {
        HomeWorld.start("")
        const dialog = createTemporaryObject(limitDialog, stage)
        compare(dialog._formatDuration(data.n), data.text)
    }

    function test_theDialogCountsDevices_data() {
        return [
            { tag: "1", max: 1, text: "You have 1 device" },
            { tag: "0", max: 0, text: "You have 0 device" },
            { tag: "3", max: 3, text: "You have 3 devices" },
        ]
    }

    function test_theDialogCountsDevices(data) {
        HomeWorld.start("")
        const dialog = createTemporaryObject(limitDialog, stage, { maxDevices: data.max })
        compare(findChild(dialog, "deviceCountLine").text, data.text)
        tryVerify(function() { return findChild(dialog, "devicesEmpty").visible }, Harness.hangLimitMs)
    }
}
}
