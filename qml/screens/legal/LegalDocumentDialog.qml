import QtQuick
import HalvoVPN
import "LegalStyles.js" as LegalStyles

// The frame both legal dialogs share: title and close icon, the document (the service's
// text while a LegalService was registered at opening, else the built-in page), "Refresh
// Content" and "Close". The text is the service's safe HTML subset: it loads nothing and its
// links do nothing. It shows as rows of blocks (LegalRendering), each a small rich text of its
// own, so that only the rows in view are laid out.
DialogBase {
    id: dialog

    property string title: ""
    property string loadingText: ""
    // "terms" or "privacy".
    property string document: "terms"

    // Fixed when the dialog opens: its size and whether it follows the service.
    property bool followsService: false
    readonly property bool serviceLoading: followsService && !!App.legalService && App.legalService.isLoading
    // The renderer takes whole pixel sizes only.
    function px(x) { return Math.round(Responsive.sp(x)) }
    readonly property bool showsService: followsService && !!App.legalService
    readonly property string styleSheet: showsService ? LegalStyles.service(AppTheme.dark, px, AppTheme.dialogBackground, AppTheme)
                                                      : LegalStyles.fallback(AppTheme.dark, px, AppTheme.dialogBackground, AppTheme)
    readonly property var styleRules: LegalStyles.rulesOf(styleSheet)
    readonly property var margins: showsService ? LegalStyles.serviceMargins : LegalStyles.fallbackMargins
    readonly property var boxFrames: (showsService ? LegalStyles.serviceBoxes(AppTheme.dark, px, AppTheme.dialogBackground, AppTheme)
                                                   : LegalStyles.fallbackBoxes(AppTheme.dark, px, AppTheme.dialogBackground, AppTheme)).frames
    readonly property var rows: {
        const service = App.legalService
        if (showsService)
            return document === "privacy" ? service.privacyBlocks : service.termsBlocks
        const email = LegalContact.supportEmail
        return LegalMarkup.rows(document === "privacy" ? LegalStyles.privacyFallback(email) : LegalStyles.termsFallback(email))
    }

    Component.onCompleted: {
        followsService = !!App.legalService
        width = Responsive.dialogWp(90)
        height = Responsive.dialogHp(80)
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: Responsive.wp(4)
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, closeIcon.height)
            AppText {
                id: titleText
                anchors.left: parent.left
                anchors.right: closeIcon.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font.pixelSize: AppTheme.titleSize
                font.weight: Font.Bold
                color: AppTheme.textOnSurface
                elide: Text.ElideRight
            }
            Icon {
                id: closeIcon
                objectName: "closeIcon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                codePoint: 62878
                size: Responsive.mediumIcon()
                color: AppTheme.iconColor
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.goBack()
                }
            }
        }

        Item { width: 1; height: Responsive.hp(2) }

        Item {
            id: body
            width: parent.width
            height: content.height - y - buttons.height - Responsive.hp(2)

            Column {
                objectName: "loadingView"
                anchors.centerIn: parent
                visible: dialog.serviceLoading
                spacing: Responsive.hp(2)
                ProgressRing {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    color: AppTheme.brand
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.loadingText
                    font.pixelSize: AppTheme.bodySize
                    color: AppTheme.bodyText
                }
            }

            // The service's document keeps an inner spacing on every side; the scroll cue runs
            // in it where it is wide enough.
            ScrollArea {
                id: scroller
                objectName: "documentRows"
                readonly property real inset: dialog.followsService ? Responsive.wp(2) : 0
                anchors.fill: parent
                visible: !dialog.serviceLoading
                sideRoom: inset
                onLight: !AppTheme.dark
                model: dialog.rows
                // No current row: a list keeps its current row built, where it last stood,
                // however far the reader scrolls from it.
                currentIndex: -1
                header: Item { width: 1; height: scroller.inset }
                footer: Item { width: 1; height: scroller.inset }

                delegate: Item {
                    id: row
                    required property int index
                    required property string html
                    required property string leading
                    required property string before
                    required property string box
                    required property bool boxStarts
                    required property bool boxEnds
                    required property bool table
                    // The margins of the paragraphs the row meets its neighbour with, as one
                    // document would leave between them.
                    readonly property real gap: index > 0 ? LegalStyles.gap(dialog.margins, before, leading) : 0
                    // The frame of the box the row is a part of: its margin and inner spacing
                    // above where the box starts and below where it ends.
                    readonly property var frame: LegalStyles.frameOf(dialog.boxFrames, box)
                    readonly property real above: boxStarts ? frame.marginAbove : 0
                    readonly property real below: boxEnds ? frame.marginBelow : 0
                    readonly property real inner: frame.barWidth + frame.padding
                    readonly property string page: LegalStyles.page(dialog.styleRules, LegalStyles.scaledMarkers(html, dialog.px))
                    // A part of a table going on over several blocks is drawn as one grid.
                    readonly property Item block: table ? tableBlock.item : blockText
                    width: scroller.bodyWidth
                    height: gap + above + (boxStarts ? frame.padding : 0) + (block ? block.height : 0) + (boxEnds ? frame.bottomPadding : 0) + below

                    Rectangle {
                        objectName: "boxFill"
                        visible: row.box !== ""
                        x: scroller.inset
                        y: row.gap + row.above
                        width: scroller.bodyWidth - scroller.inset
                        height: row.height - y - row.below
                        color: row.frame.fill
                        Rectangle {
                            width: row.frame.barWidth
                            height: parent.height
                            color: row.frame.bar
                        }
                        // A cell's grid: at its sides in every row, above where it starts and
                        // below where it ends.
                        Loader {
                            anchors.fill: parent
                            active: row.frame.edgeWidth > 0
                            sourceComponent: Item {
                                Rectangle { width: row.frame.edgeWidth; height: parent.height; color: row.frame.edge }
                                Rectangle { x: parent.width - width; width: row.frame.edgeWidth; height: parent.height; color: row.frame.edge }
                                Rectangle { visible: row.boxStarts; width: parent.width; height: row.frame.edgeWidth; color: row.frame.edge }
                                Rectangle {
                                    visible: row.boxEnds
                                    y: parent.height - height
                                    width: parent.width
                                    height: row.frame.edgeWidth
                                    color: row.frame.edge
                                }
                            }
                        }
                    }

                    // The renderer's own text: a block of markup we reduced to a safe subset.
                    Text {
                        id: blockText
                        objectName: "documentBlock"
                        visible: !row.table
                        x: scroller.inset + row.inner
                        y: row.gap + row.above + (row.boxStarts ? row.frame.padding : 0)
                        width: scroller.bodyWidth - scroller.inset - row.inner - row.frame.padding
                        // Its height is its text's, never at zero: a rich text that grows from
                        // a height of zero is laid out again, and an implicit height asks for a
                        // layout at no width besides the one at its width.
                        height: Math.max(1, contentHeight)
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        text: row.table ? "" : row.page
                    }
                    Loader {
                        id: tableBlock
                        x: blockText.x
                        y: blockText.y
                        // A picture of whole pixels, shown at its size: at any other it would be
                        // scaled, and read as blurred.
                        width: Math.floor(blockText.width)
                        active: row.table
                        sourceComponent: LegalTableBlock {
                            objectName: "documentBlock"
                            height: Math.max(1, Math.ceil(implicitHeight))
                            text: row.page
                        }
                    }
                }
            }
        }

        Item { width: 1; height: Responsive.hp(2) }

        Column {
            id: buttons
            width: parent.width
            spacing: 0

            AppButton {
                objectName: "refreshButton"
                visible: dialog.followsService
                width: parent.width
                outlined: true
                text: "Refresh Content"
                fontSize: AppTheme.smallSize
                fill: AppTheme.brand
                textColor: AppTheme.brand
                onClicked: if (App.legalService) App.legalService.refresh()
            }
            Item { visible: dialog.followsService; width: 1; height: Responsive.hp(1) }
            AppButton {
                objectName: "closeButton"
                width: parent.width
                text: "Close"
                fill: AppTheme.dark ? AppTheme.withAlpha(AppTheme.brand, 0.9) : AppTheme.brand
                textColor: AppTheme.textOnDark
                fontSize: AppTheme.bodySize
                radius: Responsive.wp(3)
                topPadding: Responsive.hp(2)
                bottomPadding: Responsive.hp(2)
                onClicked: dialog.goBack()
            }
        }
    }
}
