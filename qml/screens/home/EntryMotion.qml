import QtQuick

// The fade-in of a screen part when it is first shown (or played again): over its duration
// after a delay, rising 30 px from below, sliding by a share of its own height, or growing
// from 0.8. Sized by its one child.
Item {
    id: motion

    default property alias content: holder.data
    property int delay: 0
    property int duration: 800
    property bool rise: false
    // A slide by this share of the part's height: positive comes from below, negative from above.
    property real slideShare: 0
    property bool grow: false
    property real fromScale: 0.8
    // How much of the slide is still to go, 1 at the start and 0 in place.
    property real slideLeft: 1

    function play() { entry.restart() }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: motion.width
        height: motion.height
        opacity: 0
        scale: motion.grow ? motion.fromScale : 1
        transform: Translate { y: (motion.rise ? 30 : motion.slideShare * holder.height) * motion.slideLeft }
    }

    SequentialAnimation {
        id: entry
        running: true
        PropertyAction { target: holder; property: "opacity"; value: 0 }
        PropertyAction { target: motion; property: "slideLeft"; value: 1 }
        PropertyAction { target: holder; property: "scale"; value: motion.grow ? motion.fromScale : 1 }
        PauseAnimation { duration: motion.delay }
        ParallelAnimation {
            NumberAnimation { target: holder; property: "opacity"; to: 1; duration: motion.duration }
            NumberAnimation { target: holder; property: "scale"; to: 1; duration: motion.duration; easing.type: Easing.OutBack }
            NumberAnimation { target: motion; property: "slideLeft"; to: 0; duration: motion.duration; easing.type: Easing.OutCubic }
        }
    }
}
