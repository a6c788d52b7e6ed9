import QtQuick
import HalvoVPN

// The "/auth" screen: a title bar with the back icon, the two-pill tab selector and the form of
// the selected tab. Which tab is shown lives in the account controller, so a form is built anew
// (empty) each time its tab is shown.
Item {
    id: screen
    readonly property color titleBarColor: "#0D47A1"

    readonly property QtObject auth: App.authController
    readonly property int selectedTab: auth ? auth.selectedTab : 0

    ScreenTitleBar {
        id: titleBar
        width: parent.width
        title: "Authentication"
        titleWeight: Font.DemiBold
        color: screen.titleBarColor
    }

    Rectangle {
        id: body
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.authAccent }
            GradientStop { position: 1; color: AppTheme.authAccentLight }
        }

        Item {
            id: content
            anchors.fill: parent
            anchors.margins: Responsive.wp(4)

            Row {
                id: tabs
                objectName: "tabSelector"
                width: Responsive.columnWidth(content.width - 2 * Responsive.wp(4))
                x: (content.width - width) / 2

                Repeater {
                    model: [{ label: "Login", emoji: "🔐" }, { label: "Sign Up", emoji: "✨" }]
                    delegate: Item {
                        required property var modelData
                        required property int index
                        width: tabs.width / 2
                        height: pill.implicitHeight
                        AuthTabPill {
                            id: pill
                            objectName: "tabPill" + index
                            x: Responsive.wp(1.5)
                            width: parent.width - 2 * Responsive.wp(1.5)
                            height: parent.height
                            index: parent.index
                            label: modelData.label
                            emoji: modelData.emoji
                            selected: index === 0 ? screen.selectedTab === 0 : screen.selectedTab === 1
                            onTapped: function(tab) { if (screen.auth) screen.auth.switchTab(tab) }
                        }
                    }
                }
            }

            Loader {
                id: form
                objectName: "formArea"
                anchors.top: tabs.bottom
                anchors.topMargin: Responsive.hp(2)
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Responsive.isMobile ? content.width : tabs.width
                sourceComponent: screen.selectedTab === 0 ? loginTab : signupTab
            }
        }
    }

    Component {
        id: loginTab
        LoginTab {}
    }
    Component {
        id: signupTab
        SignupTab {}
    }
}
