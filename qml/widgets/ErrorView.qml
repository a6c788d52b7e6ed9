import QtQuick
import QtQuick.Controls
import HalvoVPN

// Stands in for a view whose construction failed: a white page with the error and "Retry",
// which registers the core services again.
Rectangle {
    id: view
    readonly property color errorRed: "#F44336"
    // This page keeps fixed sizes, as it stands in for a view that could not be built; its
    // text alone grows with the system's text scale.
    readonly property int titleSize: Math.round(18 * Responsive.textScale)
    readonly property int messageSize: Math.round(14 * Responsive.textScale)
    color: AppTheme.surface
    // Notices keep clear of it.
    readonly property Item retry: retryButton

    Column {
        anchors.centerIn: parent
        spacing: 0

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: view.errorRed
        }
        Item { width: 1; height: 16 }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "errorTitle"
            text: "Something went wrong"
            font.pixelSize: view.titleSize
            font.weight: Font.Bold
            color: AppTheme.withAlpha(AppTheme.ink, 0.87)
        }
        Item { width: 1; height: 8 }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "errorMessage"
            text: "Please restart the app"
            font.pixelSize: view.messageSize
            color: AppTheme.withAlpha(AppTheme.ink, 0.54)
        }
        Item { width: 1; height: 24 }
        AppButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            fill: AppTheme.primary
            radius: 4
            fontWeight: Font.DemiBold
            padding: 16
            topPadding: 8
            bottomPadding: 8
            onClicked: App.restartAppServices()
        }
    }
}
