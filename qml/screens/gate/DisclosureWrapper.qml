import QtQuick
import HalvoVPN

// The start-up gate ("/disclosure"): the loading view while the version check and the
// disclosure check run and behind the update wall or the VPN disclosure, the error view
// only after a failure, and "/home" once passed. The steps live in DisclosureWrapperState; this view shows what it
// asks for and reports how the dialogs ended.
Rectangle {
    id: wrapper

    readonly property real brandTitleSize: Math.round(Responsive.sp(24))

    property int wallId: 0
    property int disclosureId: 0
    // Nothing of the error view shows through the wall or the disclosure.
    readonly property bool showsError: !gate.isLoading && wallId === 0 && disclosureId === 0
    // A notice shows at the top where at the bottom it would hide "Retry" (a large text scale).
    readonly property Item noticeKeepsClear: showsError ? retryButton : null

    gradient: Gradient {
        GradientStop { position: 0; color: AppTheme.brand }
        GradientStop { position: 1; color: AppTheme.backgroundDeep }
    }

    DisclosureWrapperState {
        id: gate
        onUpdateRequired: {
            wrapper.wallId = Views.open("UpdateRequiredModal",
                                        { gate: gate, minimumVersionName: gate.minimumVersionName, message: gate.updateMessage },
                                        { closesOnOutsideClick: false, refusesBack: true })
        }
        onDisclosureRequested: {
            wrapper.disclosureId = Views.open("VpnDisclosureModal", { gate: gate },
                                              { closesOnOutsideClick: false, refusesBack: true })
            if (wrapper.disclosureId === 0)
                gate.disclosureFailed("the disclosure view could not be opened")
        }
        onDisclosureClosed: {
            const id = wrapper.disclosureId
            wrapper.disclosureId = 0
            Views.close(id, true)
        }
    }

    Connections {
        target: Views
        function onDialogClosed(dialogId, result) {
            if (dialogId === 0)
                return
            if (dialogId === wrapper.wallId) {
                wrapper.wallId = 0
                Qt.callLater(wrapper.whileShown, gate.updateWallEnded)
            } else if (dialogId === wrapper.disclosureId) {
                wrapper.disclosureId = 0
                if (result !== true)
                    Qt.callLater(wrapper.whileShown, gate.disclosureDismissed)
            }
        }
    }

    // A dialog ends before the route it belongs to when the routes are replaced: the gate
    // takes its next step only while it is still the screen on display.
    function whileShown(step) {
        if (Views.currentRoute === "/disclosure")
            step()
    }

    Component.onCompleted: gate.start()

    Column {
        objectName: "loadingView"
        visible: !wrapper.showsError
        anchors.centerIn: parent
        spacing: 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Responsive.wp(32)
            height: width
            radius: width / 2
            color: AppTheme.surface
            AppLogo {
                id: logo
                anchors.fill: parent
                anchors.margins: Responsive.wp(6)
            }
            Icon {
                anchors.centerIn: parent
                visible: logo.status === Image.Error
                name: "vpn_lock"
                size: Responsive.wp(16)
                color: AppTheme.brand
            }
        }
        Item { width: 1; height: Responsive.hp(3) }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "HalvoVPN"
            textStyle: AppTheme.headingLarge
            font.pixelSize: wrapper.brandTitleSize
        }
        Item { width: 1; height: Responsive.hp(4) }
        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            // Still behind a dialog: nothing needs to move there.
            running: parent.visible && gate.isLoading
            size: Responsive.wp(8)
            stroke: Responsive.wp(1)
            color: AppTheme.textOnDark
        }
        Item { width: 1; height: Responsive.hp(2) }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Initializing..."
            font.pixelSize: AppTheme.bodySize
            color: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
        }
    }

    Column {
        objectName: "errorView"
        visible: wrapper.showsError
        anchors.centerIn: parent
        width: parent.width - Responsive.wp(16)
        spacing: 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Responsive.wp(20)
            height: width
            radius: width / 2
            color: AppTheme.withAlpha(AppTheme.danger, 0.2)
            Icon {
                anchors.centerIn: parent
                name: "error_outline"
                size: parent.width / 2
                color: AppTheme.textOnDark
            }
        }
        Item { width: 1; height: Responsive.hp(3) }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Unable to Initialize"
            textStyle: AppTheme.headingMedium
            color: AppTheme.textOnDark
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: Responsive.hp(2) }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "There was an error loading the app. Please restart HalvoVPN."
            font.pixelSize: AppTheme.bodySize
            color: AppTheme.withAlpha(AppTheme.textOnDark, 0.8)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: Responsive.hp(4) }
        AppButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            fill: AppTheme.surface
            textColor: AppTheme.brand
            fontSize: AppTheme.subtitleSize
            fontWeight: Font.DemiBold
            leftPadding: Responsive.wp(8)
            rightPadding: Responsive.wp(8)
            onClicked: gate.retry()
        }
    }
}
