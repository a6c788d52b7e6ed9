import QtQuick
import QtQuick.Shapes
import HalvoVPN

// The drag-to-connect switch: a track labelled OFF and ON with a knob that carries the
// connection state. The slider controller decides who may drag and what a blocked gesture
// shows; this view forwards the gestures and opens the prompt it is given.
Item {
    id: slider
    readonly property color greenLight: "#66BB6A"
    readonly property color greenDark: "#2E7D32"
    readonly property color greenDeep: "#1B5E20"
    readonly property color amberLight: "#FFB74D"
    readonly property color amberDark: "#EF6C00"
    readonly property color amberDeep: "#BF360C"
    readonly property color redLight: "#EF5350"
    readonly property color redDark: "#C62828"
    readonly property color redDeep: "#B71C1C"

    readonly property int status: App.vpnController ? App.vpnController.status : Vpn.Disconnected
    readonly property bool connected: status === Vpn.Connected
    readonly property bool transitional: status === Vpn.Connecting || status === Vpn.Establishing
                                         || status === Vpn.Disconnecting
    readonly property bool held: App.sliderController ? App.sliderController.isDragging : false
    // The knob's place, asked of the controller at each rebuild (the next frame after a change).
    property real knobX: Responsive.wp(2)

    readonly property real trackWidth: Responsive.wp(70)
    readonly property real trackHeight: Responsive.hp(8)
    readonly property real knobWidth: Responsive.wp(25)
    // The knob's move eases in and out along the cubic (0.42, 0) (0.58, 1).
    readonly property var knobCurve: [0.42, 0, 0.58, 1, 1, 1]

    implicitWidth: Responsive.wp(80)
    implicitHeight: Responsive.hp(9)

    function _rebuild() {
        if (App.sliderController)
            knobX = App.sliderController.getCurrentKnobPosition(connected, status)
    }
    function _scheduleRebuild() { rebuildTimer.restart() }

    function _showPrompt(prompt) {
        switch (prompt) {
        case SliderAccess.Login: _showLoginModal(); break
        case SliderAccess.DeviceLimit: _showDeviceLimitDialog(); break
        case SliderAccess.Coins: App.sliderController.showCoinsModal(); break
        case SliderAccess.Upgrade: Views.open("UpgradeModal"); break
        default: break
        }
    }
    function _showLoginModal() {
        Views.open("LoginModal", { title: "VPN Access Required",
                                   message: "Create your free account to access our secure VPN network and start protecting your online privacy." })
    }
    function _showDeviceLimitDialog() {
        Views.open("DeviceLimitDialog", { maxDevices: App.sliderController.getMaxDevices(),
                                          activeDevices: App.sliderController.getActiveDeviceCount() },
                   { closesOnOutsideClick: false })
    }

    // The knob is rebuilt on the next turn of the event loop after a change.
    Timer {
        id: rebuildTimer
        interval: 0
        onTriggered: slider._rebuild()
    }

    Component.onCompleted: _rebuild()
    onStatusChanged: _scheduleRebuild()
    onWidthChanged: _scheduleRebuild()
    Connections {
        target: App.sliderController
        ignoreUnknownSignals: true
        function onIsDraggingChanged() { slider._scheduleRebuild() }
        function onDragPositionChanged() { slider._scheduleRebuild() }
        function onJustCompletedDragChanged() { slider._scheduleRebuild() }
        function onIsDeviceLimitReachedChanged() { slider._scheduleRebuild() }
        function onMaxDragDistanceChanged() { slider._scheduleRebuild() }
    }
    Connections {
        target: App.authController
        ignoreUnknownSignals: true
        function onCurrentUserChanged() { slider._scheduleRebuild() }
    }

    Item {
        id: track
        objectName: "track"
        anchors.centerIn: parent
        width: slider.trackWidth
        height: slider.trackHeight

        // Fill up to the knob's centre while dragged, the whole track while connected.
        Rectangle {
            id: fill
            objectName: "fill"
            height: parent.height
            radius: Responsive.hp(4)
            width: slider.held ? Responsive.wp(2) + App.sliderController.dragPosition + Responsive.wp(12.5)
                               : (slider.connected ? slider.trackWidth : 0)
            visible: width > 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppTheme.withAlpha(AppTheme.success, 0.4) }
                GradientStop { position: 0.5; color: AppTheme.withAlpha(AppTheme.success, 0.2) }
                GradientStop { position: 1; color: AppTheme.withAlpha(AppTheme.success, 0.1) }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: Responsive.hp(4)
            color: "transparent"
            border.color: AppTheme.withAlpha(AppTheme.glass, 0.3)
            border.width: 1.5
        }

        AppText {
            objectName: "offLabel"
            anchors.left: parent.left
            anchors.leftMargin: Responsive.wp(8)
            anchors.verticalCenter: parent.verticalCenter
            text: "OFF"
            color: slider.connected ? AppTheme.withAlpha(AppTheme.textOnDark, 0.6) : AppTheme.textOnDark
            font.pixelSize: AppTheme.smallSize
            font.weight: Font.Bold
            font.letterSpacing: 0.5
        }
        AppText {
            objectName: "onLabel"
            anchors.right: parent.right
            anchors.rightMargin: Responsive.wp(8)
            anchors.verticalCenter: parent.verticalCenter
            text: "ON"
            color: slider.connected ? AppTheme.textOnDark : AppTheme.withAlpha(AppTheme.textOnDark, 0.6)
            font.pixelSize: AppTheme.smallSize
            font.weight: Font.Bold
            font.letterSpacing: 0.5
        }

        Item {
            id: knob
            objectName: "knob"
            x: slider.knobX
            y: Responsive.hp(1)
            width: slider.knobWidth
            height: Responsive.hp(6)

            // Immediate while held and while the tunnel is verified.
            Behavior on x {
                enabled: !slider.held && slider.status !== Vpn.Establishing
                NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: slider.knobCurve }
            }

            Rectangle {
                // The drop shadow, larger while the knob is held.
                x: slider.held ? Responsive.wp(0.6) : Responsive.wp(0.3)
                y: slider.held ? Responsive.hp(0.8) : Responsive.hp(0.4)
                width: parent.width
                height: parent.height
                radius: Responsive.hp(3)
                color: AppTheme.withAlpha(AppTheme.shadow, slider.held ? 0.35 : 0.2)
            }

            KnobFill {
                anchors.fill: parent
                radius: Responsive.hp(3)
                colors: slider.connected ? [slider.greenLight, AppTheme.success, slider.greenDark, slider.greenDeep]
                                         : (slider.transitional ? [slider.amberLight, AppTheme.caution, slider.amberDark, slider.amberDeep]
                                                                : [slider.redLight, AppTheme.danger, slider.redDark, slider.redDeep])
                // The face carries the word of the side it covers.
                Row {
                    anchors.centerIn: parent
                    spacing: Responsive.wp(1.5)
                    Icon {
                        id: knobIcon
                        anchors.verticalCenter: parent.verticalCenter
                        name: slider.transitional ? "autorenew" : "power_settings_new"
                        size: Responsive.sp(16)
                        color: AppTheme.textOnDark
                        RotationAnimation on rotation {
                            running: slider.transitional
                            from: 0; to: 360; duration: 1000
                            loops: Animation.Infinite
                            onRunningChanged: if (!running) knobIcon.rotation = 0
                        }
                    }
                    AppText {
                        objectName: "knobWord"
                        anchors.verticalCenter: parent.verticalCenter
                        text: slider.connected ? "ON" : (slider.transitional ? "..." : "OFF")
                        color: AppTheme.textOnDark
                        font.pixelSize: AppTheme.captionSize
                        font.weight: Font.Bold
                        font.letterSpacing: 0.3
                    }
                }
            }
        }
    }

    // Presses, drags and taps count where they fall on the track or the knob.
    MouseArea {
        id: gestures
        objectName: "gestures"
        anchors.fill: track
        preventStealing: true

        property real lastX: 0
        property real pressX: 0
        property bool moved: false
        property bool panning: false

        onPressed: function(mouse) {
            pressX = mouse.x
            lastX = mouse.x
            moved = false
            panning = false
        }
        onPositionChanged: function(mouse) {
            if (!moved && Math.abs(mouse.x - pressX) >= Qt.styleHints.startDragDistance) {
                moved = true
                // The drag handlers exist only in the two rest states.
                if (slider.connected || slider.status === Vpn.Disconnected) {
                    panning = true
                    slider._showPrompt(App.sliderController.handlePanStart(slider.status))
                }
            }
            if (panning) {
                App.sliderController.handlePanUpdate(mouse.x - lastX, slider.status)
                lastX = mouse.x
            }
        }
        onReleased: {
            if (panning)
                App.sliderController.handlePanEnd(slider.status)
            else if (!moved)
                slider._showPrompt(App.sliderController.handleSliderTap(slider.status))
            panning = false
        }
        onCanceled: {
            // A lost gesture springs back with no action.
            if (panning && App.sliderController.isDragging) {
                if (slider.connected)
                    App.sliderController.snapToConnected()
                else
                    App.sliderController.snapToDisconnected()
            }
            panning = false
        }
    }
}
