import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// The network card: the location panel, the no-network panel and the server grid with its
// taps and buttons.
Item {
    id: stage
    width: 450
    height: 800

TestCase {
    id: testCase
    name: "NetworkCard"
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
    function showHome(load) {
        HomeWorld.start("")
        if (load)
            HomeWorld.loadNetworkAndServers()
        root = rootView.createObject(stage)
        Views.replaceAll("/home")
        tryVerify(function() { return findChild(root, "networkCard") !== null }, Harness.hangLimitMs)
        return findChild(root, "networkCard")
    }
    function findAll(item, name) {
        let found = []
        if (item.objectName === name)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(findAll(item.children[i], name))
        return found
    }
    function visibleTiles(card) {
        return findAll(card, "serverTile").filter(function(t) { return t.visible })
    }
    function topDialog() {
        const dialogs = Views.dialogs
        if (dialogs.rowCount() === 0)
            return ""
        const source = String(dialogs.data(dialogs.index(dialogs.rowCount() - 1, 0), Qt.UserRole + 2))
        return source.substring(source.lastIndexOf("/") + 1).replace(".qml", "")
    }

    function test_beforeAnyLookupTheCardOffersRetry() {
        const card = showHome(false)
        verify(findChild(card, "noNetworkPanel").visible)
        verify(!findChild(card, "locationPanel").visible)
        click(findChild(card, "retryButton"))
        HomeWorld.run(3000)
        tryVerify(function() { return findChild(card, "locationPanel").visible }, Harness.hangLimitMs)
    }

    function test_noServersKnownNoServerSection() {
        HomeWorld.start("", false)
        root = rootView.createObject(stage)
        Views.replaceAll("/home")
        tryVerify(function() { return findChild(root, "networkCard") !== null }, Harness.hangLimitMs)
        const section = findChild(findChild(root, "networkCard"), "serverSection")
        compare(App.serverController.quickServers.length, 0, "no list fetched yet")
        verify(!section.visible)

        HomeWorld.loadNetworkAndServers()
        verify(App.serverController.quickServers.length > 0)
        verify(section.visible, "the section comes with the first list")

        // A final fetch failure empties the lists: the section goes again.
        HomeWorld.failNext("/custom/v1/servers", 500, -1)
        App.serverController.startServerRefresh()
        for (let step = 0; step < 100 && App.serverController.quickServers.length > 0; ++step)
            HomeWorld.run(1000)
        compare(App.serverController.quickServers.length, 0)
        verify(App.serverController.hasError)
        verify(!section.visible)
    }

    // While a fetch runs with servers known: the divider and the loading row, nothing else.
    function test_whileServersLoadTheSectionShowsOnlyTheLoadingRow() {
        const card = showHome(true)
        HomeWorld.signInAs("member")
        HomeWorld.setStatus(Vpn.Connected)
        const section = findChild(card, "serverSection")
        const parts = ["serverDivider", "serverHeader", "vpnActiveHint", "serversLoading", "serverGrid"]
        function shown() {
            return parts.filter(function(name) { return findChild(section, name).visible })
        }
        compare(shown(), ["serverDivider", "serverHeader", "vpnActiveHint", "serverGrid"])

        // The first answer fails: the fetch waits on virtual time for its retry.
        HomeWorld.failNext("/custom/v1/servers", 500, 1)
        App.serverController.startServerRefresh()
        verify(App.serverController.isLoading)
        verify(section.visible, "the known servers keep the section")
        compare(shown(), ["serverDivider", "serversLoading"])

        for (let step = 0; step < 100 && App.serverController.isLoading; ++step)
            HomeWorld.run(1000)
        verify(!App.serverController.isLoading)
        compare(shown(), ["serverDivider", "serverHeader", "vpnActiveHint", "serverGrid"])
    }

    function test_theLocationPanelShowsTheLookup() {
        const card = showHome(true)
        verify(findChild(card, "locationPanel").visible)
        verify(findChild(card, "ipText").text.length > 0)
        compare(findChild(card, "ipText").text, App.networkController.currentNetwork.ip)
        compare(findChild(card, "countryText").text, App.networkController.currentNetwork.countryName)
        compare(findChild(card, "locationFlag").countryCode, App.networkController.currentNetwork.countryCode)
        compare(findChild(card, "ipText").textFormat, Text.PlainText)
    }

    function test_theGridCollapsedAndExpanded() {
        const card = showHome(true)
        HomeWorld.signInAs("member")
        const quick = App.serverController.quickServers.length
        verify(quick > 3, "the stand-in serves more than three servers")
        compare(visibleTiles(card).length, 3)
        verify(findChild(card, "moreButton").visible)
        verify(!findChild(card, "showLessButton").visible)

        click(findChild(card, "moreButton"))
        const all = App.serverController.allServers.length
        tryCompare(visibleTiles(card), "length", Math.min(all, 12), Harness.hangLimitMs)
        verify(findChild(card, "showLessButton").visible)
        compare(findChild(card, "viewAllButton").visible, all > 12)
        verify(Harness.logged("🔍 [UI] Server list expanded - showing " + Math.min(all, 12) + " servers"))

        click(findChild(card, "showLessButton"))
        tryCompare(visibleTiles(card), "length", 3, Harness.hangLimitMs)
    }

    // Every tile shows its server's name whole: in rows of four as designed, or in fewer
    // columns where a large text scale leaves a quarter of the row too narrow for a name.
    function test_theExpandedGridShowsEveryNameWhole_data() {
        return [
            { tag: "no text scale", scale: 1, columns: 4 },
            { tag: "large text scale", scale: 1.75, columns: 0 },
        ]
    }

    function test_theExpandedGridShowsEveryNameWhole(data) {
        ResponsiveState.textScale = data.scale
        const card = showHome(true)
        HomeWorld.signInAs("member")
        click(findChild(card, "moreButton"))
        tryVerify(function() { return findChild(card, "showLessButton").visible }, Harness.hangLimitMs, "the grid expanded")
        waitForRendering(card)
        const tiles = visibleTiles(card)
        for (const tile of tiles) {
            const label = findChild(tile, "tileLabel")
            verify(!label.truncated, label.text + " shows whole")
            verify(label.contentWidth <= label.width + 1, label.text + " fits its tile")
        }
        const firstRow = tiles.filter(function(tile) { return tile.mapToItem(card, 0, 0).y === tiles[0].mapToItem(card, 0, 0).y })
        if (data.columns > 0)
            compare(firstRow.length, data.columns, "the designed row")
        else
            verify(firstRow.length < 4, "fewer columns: " + firstRow.length)
    }

    function test_aTileSelectsAndATapOnTheSelectedOneClears() {
        const card = showHome(true)
        HomeWorld.signInAs("member")
        const tile = visibleTiles(card)[1]
        click(tile)
        compare(App.vpnController.selectedServer.id, App.serverController.quickServers[1].id)
        compare(App.serverController.selectedServerIndex, 1)
        verify(tile.selected)
        click(tile)
        compare(App.vpnController.selectedServer, undefined)
        compare(App.serverController.selectedServerIndex, -1)
        verify(!tile.selected)
    }

    function test_signedOutTapsAskForASignIn() {
        const card = showHome(true)
        HomeWorld.setStatus(Vpn.Connected)
        for (const tile of visibleTiles(card))
            compare(tile.opacity, 1, "a visitor sees full tiles")
        click(visibleTiles(card)[0])
        compare(topDialog(), "LoginModal")
        compare(Views.dialogs.data(Views.dialogs.index(0, 0), Qt.UserRole + 3).title, "Server Access Required")
    }

    function test_whileConnectedTilesAreDimmedAndTapsExplain() {
        const card = showHome(true)
        HomeWorld.signInAs("member")
        HomeWorld.setStatus(Vpn.Connected)
        verify(findChild(card, "vpnActiveHint").visible)
        compare(visibleTiles(card)[0].opacity, 0.5)
        click(visibleTiles(card)[0])
        compare(Views.notice.title, "VPN Connected")
        compare(Views.notice.text, "Please disconnect VPN first before selecting a different server")
        click(findChild(card, "moreButton"))
        verify(!findChild(card, "showLessButton").visible, "More does not expand while connected")
    }
}
}
