import QtQuick
import QtQuick.Controls
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The scroll cue: its handle is in view, before anything moves, exactly while the area hides
// part of its content.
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
    }
}
