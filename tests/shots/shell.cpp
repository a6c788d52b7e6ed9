/*
 * Registers the scenes of the feature "shell" through HALVO_SHOT, each one a function that main
 * runs on a fresh ShotStage at every size. Most scenes first open the root view at a route and
 * then act on it through the stage's Views: showing a notice built by sampleNotice or by hand, or
 * opening a dialog. Two scenes instead hand the stage a QML document of their own, bypassing the
 * route stack. Because a scene shows its notice or dialog only after root() has loaded the view,
 * it is drawn over the home route.
 */
#include "shotstage.h"

// The application shell: a route with notices at the top and the bottom, a dialog, the error
// view.

namespace {
// Each field follows the place. The top notice gets a fixed 16 px margin and an orange fill at
// alpha 230 of 255, so a little of the route shows through. The bottom notice takes the warning
// colour and calls frame() instead of setting a margin.
Notice sampleNotice(Notice::Place place) {
    Notice notice;
    notice.place = place;
    notice.title = place == Notice::Place::Top ? QStringLiteral("VPN Disconnected") : QStringLiteral("VPN Connected");
    notice.text = place == Notice::Place::Top ? QStringLiteral("This device has been disconnected remotely.")
                                              : QStringLiteral("Please disconnect VPN first before selecting a different server");
    notice.background = place == Notice::Place::Top ? QColor(0xF5, 0x7C, 0x00, 230) : NoticeColors::warning;
    notice.iconCodePoint = place == Notice::Place::Top ? 61707 : 61709;
    if (place == Notice::Place::Top)
        notice.marginPx = 16;
    else
        notice.frame();
    return notice;
}
} // namespace

HALVO_SHOT("shell", "notice-top") {
    stage.root(QStringLiteral("/home"));
    stage.views().showNotice(sampleNotice(Notice::Place::Top));
}

HALVO_SHOT("shell", "notice-bottom") {
    stage.root(QStringLiteral("/home"));
    // The same sample notice as the top scene's, with the place switched, so the two pictures
    // differ only in what the place chooses.
    Notice notice = sampleNotice(Notice::Place::Bottom);
    stage.views().showNotice(notice);
}

// A notice built without sampleNotice, with its place left at the default, carrying an action so
// that its button is laid out beside the text.
HALVO_SHOT("shell", "notice-action") {
    stage.root(QStringLiteral("/home"));
    Notice notice;
    notice.title = QStringLiteral("Failed to Load Servers");
    notice.text = QStringLiteral("Cannot connect to server. Please check your internet connection and try again.");
    notice.background = NoticeColors::failure;
    notice.frame();
    // The Retry callback does nothing: the scene only shows the action's button, and nothing
    // presses it.
    notice.action = Notice::Action{QStringLiteral("Retry"), [] {}};
    stage.views().showNotice(notice);
}

// A blocking progress dialog opened over the home route; its one property, text, is passed by name
// in the map.
HALVO_SHOT("shell", "dialog") {
    stage.root(QStringLiteral("/home"));
    stage.views().openDialog(QStringLiteral("ProgressDialog"), {{QStringLiteral("text"), QStringLiteral("Disconnecting device...")}},
                             DialogOptions::blocking());
}

HALVO_SHOT("shell", "error-view") {
    // A RoutePage set to a route and a screen URL given here. If the inline component itself fails
    // to build, load() records the error, main prints it and the check reports it.
    stage.load("import HalvoVPN\nRoutePage { route: \"/broken\"; screen: \"qrc:/HalvoVPN/qml/Missing.qml\" }");
}

// A page of shared widgets over a dark gradient. Flags are given country codes in lower and upper
// case and an unknown one; icons are drawn by code point through two Repeaters and by name;
// buttons appear filled, outlined and busy. Every size comes from Responsive percentages, so the
// page follows the window's size.
HALVO_SHOT("shell", "widgets") {
    stage.load(R"(
import QtQuick
import HalvoVPN
Item {
    id: page
    readonly property GlassBackdrop glassBackdrop: backdrop
    Rectangle {
        id: background
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#1E3A8A" }
            GradientStop { position: 1; color: "#0F172A" }
        }
    }
    GlassBackdrop { id: backdrop; source: background }
    Image { id: stripes; anchors.fill: parent; visible: false }
    Column {
        anchors.centerIn: parent
        spacing: Responsive.hp(2)
        GlassmorphicCard {
            padding: Responsive.dynamicPadding({ all: 3 })
            width: Responsive.wp(80)
            Column {
                spacing: Responsive.hp(1)
                width: Responsive.wp(74)
                AppText { width: parent.width; wrapMode: Text.Wrap; text: "Network Information"; textStyle: AppTheme.headingSmall }
                AppText { width: parent.width; wrapMode: Text.Wrap; text: "Glass card over the page"; textStyle: AppTheme.caption }
                Row {
                    spacing: Responsive.wp(2)
                    Flag { countryCode: "de" }
                    Flag { countryCode: "US" }
                    Flag { countryCode: "jp" }
                    Flag { countryCode: "XX" }
                }
            }
        }
        Row {
            spacing: Responsive.wp(2)
            Repeater {
                model: [61707, 61709, 61775, 61949, 62021, 62057, 62108, 62109, 62266, 62282]
                Icon { codePoint: modelData }
            }
        }
        Row {
            spacing: Responsive.wp(2)
            Repeater {
                model: [62327, 62382, 62388, 62445, 62551, 62605, 62655, 62820, 62870, 62878]
                Icon { codePoint: modelData }
            }
        }
        Flow {
            width: Responsive.wp(80)
            spacing: Responsive.wp(2)
            Icon { name: "refresh" }
            Icon { name: "logout" }
            Icon { name: "vpn_lock" }
            AppText { text: "headingLarge"; textStyle: AppTheme.headingLarge }
        }
        Flow {
            width: Responsive.wp(80)
            spacing: Responsive.wp(2)
            AppButton { text: "Accept & Continue" }
            AppButton { text: "Not Now"; outlined: true; fill: "white" }
            AppButton { text: "Busy"; busy: true }
        }
    }
}
)");
}

// The route /disclosure as the root's initial route, with nothing shown over it.
HALVO_SHOT("shell", "start") {
    stage.root(QStringLiteral("/disclosure"));
}
