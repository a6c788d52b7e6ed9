import QtQuick
import HalvoVPN

// One plan of the grid: name, duration, price, features and the button that buys it on the
// website. position (from 0) staggers its entry.
Rectangle {
    id: card

    property var plan: ({})
    property int position: 0
    property bool current: false
    property bool upgrading: false
    signal selected()

    readonly property bool popular: plan.isPopular === true
    // The card's text is a step above the usual sizes in every window: as the usual sizes
    // grow with the window, a wider window never shows it smaller.
    readonly property real textStep: 1.1
    // The card's own text sizes: the usual steps, scaled with the card before they are rounded.
    function scaledSize(x) { return Math.round(Responsive.sp(x) * textStep) }
    readonly property real badgeSize: scaledSize(10)
    readonly property real nameSize: scaledSize(17)
    readonly property real durationSize: scaledSize(13)
    readonly property real priceSize: scaledSize(26)
    readonly property real originalPriceSize: scaledSize(14)
    readonly property real featureSize: scaledSize(12)

    // As tall as what it holds at any text scale; the grid may make it taller (a row's taller
    // card), and the features take the height that is left.
    readonly property real contentTop: popular || current ? Responsive.hp(4) : Responsive.hp(2)
    readonly property real featureGap: Responsive.hp(1)
    readonly property real contentBottom: Responsive.hp(1.5)
    implicitHeight: contentTop + top.implicitHeight + featureGap + features.implicitHeight + featureGap
                    + button.implicitHeight + contentBottom

    radius: Responsive.borderRadius()
    color: popular ? Qt.tint(AppTheme.surface, AppTheme.withAlpha(AppTheme.brand, 0.08)) : AppTheme.surface
    border.width: popular ? 2 : 1
    border.color: popular ? AppTheme.withAlpha(AppTheme.brand, 0.4) : AppTheme.withAlpha(AppTheme.glass, 0.6)
    clip: true

    // Entry: after 600 + 100 × position ms the card fades in and slides up from 0.3 of its
    // height over 400 + 100 × position ms; without animated it shows at once.
    property bool animated: true
    property real entry: animated ? 0 : 1
    opacity: entry
    transform: Translate { y: (1 - card.entry) * 0.3 * card.height }
    SequentialAnimation {
        running: card.animated
        PauseAnimation { duration: 600 + 100 * card.position }
        NumberAnimation { target: card; property: "entry"; to: 1; duration: 400 + 100 * card.position; easing.type: Easing.OutCubic }
    }

    // "POPULAR" ribbon.
    Rectangle {
        objectName: "popularRibbon"
        visible: card.popular
        anchors.top: parent.top
        anchors.right: parent.right
        width: ribbonText.implicitWidth + Responsive.wp(4)
        height: ribbonText.implicitHeight + Responsive.hp(0.8)
        color: AppTheme.brand
        radius: Responsive.wp(1.5)
        AppText {
            id: ribbonText
            anchors.centerIn: parent
            text: "POPULAR"
            color: AppTheme.textOnDark
            font.pixelSize: card.badgeSize
            font.weight: Font.Bold
        }
    }
    // "CURRENT" badge.
    Rectangle {
        objectName: "currentBadge"
        visible: card.current
        anchors.top: parent.top
        anchors.left: parent.left
        width: currentText.implicitWidth + Responsive.wp(4)
        height: currentText.implicitHeight + Responsive.hp(0.8)
        color: AppTheme.success
        radius: Responsive.wp(1.5)
        AppText {
            id: currentText
            anchors.centerIn: parent
            text: "CURRENT"
            color: AppTheme.textOnDark
            font.pixelSize: card.badgeSize
            font.weight: Font.Bold
        }
    }

    Column {
        id: top
        x: Responsive.wp(3)
        y: card.contentTop
        width: parent.width - 2 * x
        spacing: Responsive.hp(0.6)

        AppText {
            width: parent.width
            text: card.plan.name
            color: AppTheme.textPrimary
            font.pixelSize: card.nameSize
            font.weight: Font.Bold
            elide: Text.ElideRight
            elidesByDesign: true
            maximumLineCount: 1
        }
        AppText {
            width: parent.width
            text: card.plan.duration
            color: AppTheme.textSecondary
            font.pixelSize: card.durationSize
            elide: Text.ElideRight
        }
        Row {
            spacing: Responsive.wp(2)
            AppText {
                id: price
                text: card.plan.price
                color: AppTheme.brand
                font.pixelSize: card.priceSize
                font.weight: Font.Bold
            }
            AppText {
                id: original
                anchors.bottom: price.bottom
                anchors.bottomMargin: price.height * 0.12
                visible: card.plan.originalPrice !== undefined && card.plan.originalPrice !== null && card.plan.originalPrice !== ""
                text: visible ? card.plan.originalPrice : ""
                color: AppTheme.textMuted
                font.pixelSize: card.originalPriceSize
                font.strikeout: true
            }
        }
    }

    // Features take the height that is left.
    Column {
        id: features
        x: top.x
        anchors.top: top.bottom
        anchors.topMargin: card.featureGap
        height: Math.max(0, button.y - card.featureGap - y)
        width: top.width
        spacing: Responsive.hp(0.6)
        clip: true
        Repeater {
            model: card.plan.features
            delegate: Row {
                width: parent.width
                spacing: Responsive.wp(1.5)
                Icon {
                    name: "check_circle"
                    size: Responsive.sp(14) * card.textStep
                    color: AppTheme.success
                }
                AppText {
                    objectName: "planFeature"
                    width: parent.width - Responsive.sp(14) * card.textStep - parent.spacing
                    text: modelData
                    color: AppTheme.textBody
                    font.pixelSize: card.featureSize
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    elidesByDesign: true
                }
            }
        }
    }

    AppButton {
        id: button
        objectName: "planButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: card.contentBottom
        x: top.x
        width: top.width
        text: card.current ? "Current Plan" : "Select Plan"
        busy: card.upgrading
        enabled: !card.upgrading && !card.current
        fill: card.current ? AppTheme.neutral : (card.popular ? AppTheme.brand : AppTheme.accent)
        // The current plan's grey says it is taken; its label stays readable.
        keepsColours: card.current
        onClicked: card.selected()
    }
}
