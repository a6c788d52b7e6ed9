import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Core
import HalvoVPN.Testing

// Sizes, text styles and theme colours follow the window, the text scale and the system's
// light or dark setting while a view is shown.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        name: "Style"
        when: windowShown

        Component {
            id: sized
            Item {
                property real tenPercent: Responsive.wp(10)
                property real heading: AppTheme.headingLarge.pixelSize
                property bool mobile: Responsive.isMobile
                property real iconSize: Responsive.mediumIcon()
                property color dialog: AppTheme.dialogBackground
            }
        }

        function cleanup() {
            ResponsiveState.setWindowSize(450, 800)
            ResponsiveState.textScale = 1
            SystemTheme.dark = false
        }

        // Wide windows are sized as a phone window of the column's width (640) and of their
        // own height: nothing is smaller than at the 450 x 800 start window.
        function test_bindingsFollowTheWindow_data() {
            return [
                { tag: "450x800", size: [450, 800], tenPercent: 45, mobile: true, icon: 27, heading: 34 },
                { tag: "700x900", size: [700, 900], tenPercent: 64, mobile: false, icon: 38.4, heading: 36 },
                { tag: "1200x1000", size: [1200, 1000], tenPercent: 64, mobile: false, icon: 38.4, heading: 36 },
            ]
        }

        function test_bindingsFollowTheWindow(data) {
            const item = createTemporaryObject(sized, stage)
            ResponsiveState.setWindowSize(data.size[0], data.size[1])
            compare(item.tenPercent, data.tenPercent)
            compare(item.mobile, data.mobile)
            compare(item.iconSize, data.icon)
            compare(item.heading, data.heading)
            ResponsiveState.textScale = 1.5
            compare(item.heading, Math.round(ResponsiveState.sp(28)))
            verify(item.heading >= data.heading * 1.5 - 1)
        }

        function test_themeColoursFollowTheSystemSetting() {
            const item = createTemporaryObject(sized, stage)
            compare(item.dialog, Qt.color("#FFFFFF"))
            SystemTheme.dark = true
            compare(item.dialog, Qt.color("#424242"))
        }

        function test_theRootViewSizesFromItsWindow() {
            const root = createTemporaryObject(rootView, stage)
            compare(Responsive.screenWidth, 450)
            root.width = 700
            compare(Responsive.screenWidth, 700)
            verify(Responsive.isTablet)
        }

        // A root view is first made with no size, before its window lays it out: the screens
        // it builds then keep the window's size instead of being sized for a 0 x 0 window.
        function test_aRootNotYetLaidOutKeepsTheWindowSize() {
            ResponsiveState.setWindowSize(700, 900)
            const root = createTemporaryObject(unsizedRoot, stage)
            compare(Responsive.screenWidth, 700)
            compare(Responsive.screenHeight, 900)
            root.width = 450
            root.height = 800
            compare(Responsive.screenWidth, 450)
            compare(Responsive.screenHeight, 800)
        }

        Component {
            id: resizable
            Main {
                initialRoute: ""
                width: 450
                height: 800
                property alias plain: plain
                property alias small: small
                property alias styled: styled
                property alias icon: icon
                property alias button: button
                Text { id: plain; text: "x"; font.pixelSize: Responsive.sp(14) }
                AppButton { id: button; text: "x" }
                Icon { id: small; name: "refresh"; size: Responsive.smallIcon() }
                AppText { id: styled; text: "x"; textStyle: AppTheme.bodyMedium }
                Icon { id: icon; name: "refresh" }
            }
        }

        // The window is resized live (maximised, dragged) between a phone's and a desktop's
        // width: bindings in a view, in the module's widgets and in AppTheme follow. A named
        // text size is whole pixels, and draws the same handed on through a widget's property.
        function test_sizesFollowALiveResize_data() {
            return [
                { tag: "mobile to desktop", from: [450, 800], to: [1200, 1000] },
                { tag: "desktop to mobile", from: [1200, 1000], to: [450, 800] },
                { tag: "mobile to tablet", from: [450, 800], to: [700, 900] },
            ]
        }

        function test_sizesFollowALiveResize(data) {
            const root = createTemporaryObject(resizable, stage, { width: data.from[0], height: data.from[1] })
            const before = root.plain.font.pixelSize
            root.width = data.to[0]
            root.height = data.to[1]
            compare(Responsive.screenWidth, data.to[0])
            verify(ResponsiveState.sp(14) !== before, "the sizes differ between the two windows")
            compare(root.plain.font.pixelSize, Math.round(ResponsiveState.sp(14)))
            compare(root.small.size, ResponsiveState.smallIcon())
            compare(root.icon.size, ResponsiveState.mediumIcon())
            compare(root.styled.font.pixelSize, Math.round(ResponsiveState.sp(14)))
            compare(AppTheme.bodySize, Math.round(ResponsiveState.sp(14)))
            compare(findChild(root.button, "buttonLabel").font.pixelSize, AppTheme.bodySize)
            compare(AppTheme.bodyMedium.pixelSize, AppTheme.bodySize)
            compare(AppTheme.caption.pixelSize, Math.round(ResponsiveState.sp(10)))
            compare(AppTheme.cardShadow[0].blurRadius, ResponsiveState.wp(5))
        }

        Component {
            id: flag
            Flag { width: 40; height: 30 }
        }

        function test_flags_data() {
            return [
                { tag: "lower case", code: "de", picture: true },
                { tag: "upper case", code: "US", picture: true },
                { tag: "radial gradients", code: "bz", picture: true },
                { tag: "radial gradients 2", code: "gt", picture: true },
                { tag: "no location", code: "XX", picture: false },
                { tag: "unknown", code: "zz", picture: false },
                { tag: "empty", code: "", picture: false },
                { tag: "not a code", code: "../de", picture: false },
            ]
        }

        function test_flags(data) {
            const item = createTemporaryObject(flag, stage, { countryCode: data.code })
            compare(item.source.toString() !== "", data.picture)
            if (data.picture)
                tryCompare(item.children[0], "status", Image.Ready, Harness.hangLimitMs)
        }

        Component {
            id: rootView
            Main { initialRoute: ""; width: 450; height: 800 }
        }
        Component {
            id: unsizedRoot
            Main { initialRoute: "" }
        }
    }
}
