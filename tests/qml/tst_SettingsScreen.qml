import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The kill-switch switch: refused without a connection (and shown off again), taken while
// connected; the connected line follows the state.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        name: "SettingsScreen"
        when: windowShown

        Component {
            id: settings
            SettingsScreen { width: 450; height: 800 }
        }

        function init() {
            Harness.reset()
        }

        function open(status, killSwitch) {
            SettingsWorld.startVpn(status, killSwitch)
            Harness.advance(100)
            Views.closeNotice()
            return createTemporaryObject(settings, stage)
        }

        function test_switch_data() {
            return [
                { tag: "on while disconnected", status: Vpn.Disconnected, from: false, title: "VPN Required", after: false },
                { tag: "on while connecting", status: Vpn.Connecting, from: false, title: "VPN Required", after: false },
                { tag: "on while establishing", status: Vpn.Establishing, from: false, title: "VPN Required", after: false },
                { tag: "off while disconnected", status: Vpn.Disconnected, from: true, title: "Kill Switch Disabled", after: false },
                { tag: "off while connected", status: Vpn.Connected, from: true, title: "Kill Switch Disabled", after: false },
            ]
        }
        function test_switch(data) {
            const screen = open(data.status, data.from)
            const toggle = findChild(screen, "killSwitch")
            compare(toggle.checked, data.from)
            while (Views.noticeShowing)
                Views.closeNotice()
            mouseClick(toggle)
            tryCompare(Views.notice, "title", data.title, Harness.hangLimitMs)
            compare(App.vpnController.isKillSwitchEnabled, data.after)
            tryCompare(toggle, "checked", data.after, Harness.hangLimitMs)
            // The binding is back: the controller's value still reaches the switch.
            App.vpnController.isKillSwitchEnabled = true
            compare(toggle.checked, true)
        }

        function test_connectedLineFollowsTheState() {
            const screen = open(Vpn.Connected, false)
            const line = findChild(screen, "connectedLine")
            verify(line.visible)
            SettingsWorld.setStatus(Vpn.Disconnected)
            verify(!line.visible)
        }
    }
}
