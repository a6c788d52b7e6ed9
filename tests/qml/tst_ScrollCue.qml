import QtQuick
import QtQuick.Controls
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The scroll cue: its handle is in view, before anything moves, exactly while the area hides
// part of its content. The scrolling area gives its content the width the cue leaves.
Item {
    id: stage
    width: 300
    height: 300

    TestCase {
        name: "ScrollCue"
        when: windowShown

        Component {
            id: area
            Flickable {
                width: 200
                height: 200
                contentWidth: width
                ScrollBar.vertical: ScrollCue { objectName: "cue" }
            }
        }

        function test_theHandleShowsWhileContentIsHidden_data() {
            return [
                { tag: "hidden", content: 600, shown: true },
                { tag: "fits", content: 150, shown: false },
                { tag: "just fits", content: 200, shown: false },
            ]
        }

        function test_theHandleShowsWhileContentIsHidden(data) {
            const flick = createTemporaryObject(area, stage, { contentHeight: data.content })
            const cue = findChild(flick, "cue")
            verify(cue, "the cue is the area's scroll bar")
            waitForRendering(flick)
            const handle = cue.contentItem
            compare(cue.visible && handle.visible && handle.opacity > 0.5 && handle.height > 0, data.shown)
            if (data.shown) {
                verify(handle.x >= 0 && handle.x + handle.width <= cue.width, "the handle lies on the bar")
                verify(cue.x + cue.width <= flick.width + 0.5, "the bar lies inside the area")
            }
        }

        // Content that grows past the area brings the handle; shrinking back takes it away.
        function test_theHandleFollowsTheContent() {
            const flick = createTemporaryObject(area, stage, { contentHeight: 100 })
            const cue = findChild(flick, "cue")
            verify(!cue.contentItem.visible)
            flick.contentHeight = 500
            tryVerify(function() { return cue.contentItem.visible }, Harness.hangLimitMs)
            flick.contentHeight = 100
            tryVerify(function() { return !cue.contentItem.visible }, Harness.hangLimitMs)
        }

        Component {
            id: scrollArea
            ScrollArea {
                id: box
                property real contentTall: 0
                width: 200
                height: 200
                Rectangle { objectName: "body"; width: box.bodyWidth; height: box.contentTall }
            }
        }

        // The cue runs in the margin beside the content as far as the margin reaches; the content
        // gives up the rest, and only while part of it is hidden.
        function test_theContentLeavesTheCueItsLane_data() {
            return [
                { tag: "no margin, fits", sideRoom: 0, content: 150, margin: false },
                { tag: "no margin, hidden", sideRoom: 0, content: 600, margin: false },
                { tag: "wide margin, fits", sideRoom: 40, content: 150, margin: true },
                { tag: "wide margin, hidden", sideRoom: 40, content: 600, margin: true },
                { tag: "thin margin, hidden", sideRoom: 2, content: 600, margin: false },
            ]
        }
        function test_theContentLeavesTheCueItsLane(data) {
            const area = createTemporaryObject(scrollArea, stage, { sideRoom: data.sideRoom, contentTall: data.content })
            const body = findChild(area, "body")
            const handle = findChild(area, "scrollHandle")
            const cue = handle.parent
            waitForRendering(area)
            const hidden = data.content > area.height
            compare(area.contentHeight, data.content)
            compare(handle.visible, hidden)
            const room = data.margin ? data.sideRoom : (hidden ? cue.lane : 0)
            compare(area.bodyWidth, area.width - room)
            compare(body.width, area.bodyWidth)
            if (hidden) {
                const left = handle.mapToItem(area, 0, 0).x
                verify(left >= area.bodyWidth + cue.gap - 0.5, "the handle keeps clear of the content, at " + left)
                verify(left + handle.width <= area.width + 0.5, "the handle lies inside the area")
                if (data.margin)
                    verify(left - area.bodyWidth < cue.lane, "the handle stays close to the content")
            }
        }

        // Rows are built as they come into view and span the width the cue leaves them.
        function test_rowsTakeTheBodyWidth() {
            const area = createTemporaryObject(scrollArea, stage, { model: 100, delegate: rowDelegate })
            waitForRendering(area)
            verify(area.count === 100 && area.hides)
            const built = []
            const children = area.contentItem.children
            for (let i = 0; i < children.length; ++i)
                if (children[i].objectName === "row")
                    built.push(children[i])
            verify(built.length > 0 && built.length < 100, built.length + " rows built")
            for (const row of built)
                compare(row.width, area.bodyWidth)
            verify(area.bodyWidth < area.width)
        }
        Component {
            id: rowDelegate
            Rectangle { objectName: "row"; width: ListView.view.bodyWidth; height: 30 }
        }
    }
}
