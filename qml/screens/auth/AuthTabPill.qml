import QtQuick
import Qt5Compat.GraphicalEffects
import HalvoVPN

// One pill of the tab selector: white with a blue border, a shadow, its emoji and the pointer
// below while selected; a faint white pill with the label alone otherwise. A tap anywhere on it
// reports its index, also when it is already selected.
Item {
    id: pill

    property int index: 0
    property string label: ""
    property string emoji: ""
    property bool selected: false
    signal tapped(int index)

    readonly property color blue: AppTheme.authAccent
    readonly property int duration: 300
    // The "ease" curve (a cubic Bézier through 0.25, 0.1 and 0.25, 1.0) of fill, border,
    // shadow and spacing; the emoji's width and opacity change at an even pace.
    readonly property var ease: [0.25, 0.1, 0.25, 1.0, 1.0, 1.0]
    readonly property real shadowBlur: Responsive.wp(7)
    readonly property bool drawsShadow: GraphicsInfo.api !== GraphicsInfo.Software
    // Room at either side of the content, growing with the system's text scale; a label that
    // then has too little room breaks between its words.
    readonly property real sideRoom: Responsive.textScaled(Responsive.wp(1))
    readonly property real emojiGap: Responsive.wp(2)

    implicitHeight: Responsive.controlHeight(content.implicitHeight + 2 * Responsive.hp(4))

    // The software renderer draws no blur: a soft plate below stands in for the shadow there.
    Rectangle {
        id: shadowPlate
        anchors.fill: face
        anchors.topMargin: 12
        anchors.bottomMargin: -12
        radius: face.radius
        color: AppTheme.shadow
        opacity: pill.selected && !pill.drawsShadow ? 0.12 : 0
        Behavior on opacity { NumberAnimation { duration: pill.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: pill.ease } }
    }
    Loader {
        anchors.fill: face
        active: pill.drawsShadow
        sourceComponent: DropShadow {
            source: face
            verticalOffset: 12
            radius: pill.shadowBlur
            samples: 25
            color: AppTheme.withAlpha(AppTheme.shadow, 0.25)
            opacity: pill.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: pill.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: pill.ease } }
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: Responsive.wp(5)
        color: pill.selected ? AppTheme.surface : AppTheme.glassFill
        border.color: pill.blue
        border.width: pill.selected ? 3 : 0
        Behavior on color { ColorAnimation { duration: pill.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: pill.ease } }
        Behavior on border.width { NumberAnimation { duration: pill.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: pill.ease } }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 0

            Text {
                id: emojiText
                text: pill.emoji
                textFormat: Text.PlainText
                font.family: "Noto Color Emoji"
                font.pixelSize: AppTheme.subtitleSize
                // The glyph's own width, which grows with the font: the clip only hides it
                // while it folds away.
                width: pill.selected ? implicitWidth : 0
                clip: true
                horizontalAlignment: Text.AlignHCenter
                anchors.verticalCenter: parent.verticalCenter
                opacity: pill.selected ? 1 : 0
                rotation: pill.selected ? 0 : 180
                Behavior on width { NumberAnimation { duration: pill.duration } }
                Behavior on opacity { NumberAnimation { duration: pill.duration } }
            }
            Item {
                width: pill.selected ? pill.emojiGap : 0
                height: 1
                Behavior on width { NumberAnimation { duration: pill.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: pill.ease } }
            }
            AppText {
                objectName: "pillLabel"
                width: Math.min(implicitWidth, face.width - 2 * pill.sideRoom - emojiText.width - (pill.selected ? pill.emojiGap : 0))
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: pill.label
                color: pill.selected ? pill.blue : AppTheme.withAlpha(AppTheme.glass, 0.8)
                font.pixelSize: AppTheme.bodySize
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    TrianglePainter {
        objectName: "pointer"
        visible: pill.selected
        width: 16
        height: 8
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.bottom
    }

    MouseArea {
        anchors.fill: parent
        onClicked: pill.tapped(pill.index)
    }
}
