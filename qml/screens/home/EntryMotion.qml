import QtQuick

// The fade-in of a home-screen part when the screen is first shown: over 800 ms after a
// delay, rising from below or growing from 0.8. Sized by its one child.
Item {
    id: motion

    default property alias content: holder.data
    property int delay: 0
    property int duration: 800
    property bool rise: false
    property bool grow: false
    property real fromScale: 0.8

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: motion.width
        height: motion.height
        opacity: 0
        scale: motion.grow ? motion.fromScale : 1
        transform: Translate { id: lift; y: motion.rise ? 30 : 0 }
    }

    SequentialAnimation {
        running: true
        PauseAnimation { duration: motion.delay }
        ParallelAnimation {
            NumberAnimation { target: holder; property: "opacity"; to: 1; duration: motion.duration }
            NumberAnimation { target: holder; property: "scale"; to: 1; duration: motion.duration; easing.type: Easing.OutBack }
            NumberAnimation { target: lift; property: "y"; to: 0; duration: motion.duration; easing.type: Easing.OutCubic }
        }
    }
}
