import QtQuick
import QtQuick.Controls
import HalvoVPN

// An outlined text field of the account forms: a label that floats onto the outline once the
// field has focus or text, an icon before the text, an optional eye button after it, and the
// check message under the outline. A secret field hides its text while `obscured`; the flag
// changes only the display, never what the field keeps or hands on. Checks run only when the
// form asks (errorText is set by the form).
Column {
    id: field

    property string label: ""
    property int iconCodePoint: 0
    property alias text: input.text
    property alias maximumLength: input.maximumLength
    property alias inputMethodHints: input.inputMethodHints
    property bool secret: false
    property bool obscured: true
    property string errorText: ""

    property real fontSize: AppTheme.compactSize
    property int fontWeight: Font.Normal
    property real letterSpacing: 0
    property int textAlignment: TextInput.AlignLeft
    property real labelSize: AppTheme.smallSize
    // A floated label and an error are read to act on: never below the reading floor.
    readonly property real floatedLabelFloor: Responsive.readableSp(10.8)
    readonly property real errorSize: Math.round(Responsive.readableSp(10.5))
    // The icons and the room beside the text grow with the system's text scale, so the text
    // keeps its share of the field.
    property real iconSize: Responsive.textScaled(Responsive.smallIcon())
    property real fieldHPadding: Responsive.textScaled(Responsive.wp(3))
    property real fieldVPadding: Responsive.hp(2)

    // What stands beside the text (its icons and the room around them) takes at most this share
    // of the field, however large the text scale makes it: the text keeps the rest. Over it, the
    // room and the icons shrink together, an icon not below the text's size.
    readonly property real besideShare: 0.3
    // The eye button: its glyph with a little room round it for the press.
    readonly property real eyeShare: 1.25
    readonly property real eyeRoom: secret ? eyeWidth(iconSize) + Responsive.wp(1) + fieldHPadding / 2 : fieldHPadding
    readonly property real smallestHit: 24
    function eyeWidth(size) { return Math.max(smallestHit, eyeShare * size) }
    readonly property real besideScale: width > 0 ? Math.min(1, besideShare * width / (2 * fieldHPadding + iconSize + eyeRoom)) : 1
    readonly property real shownIconSize: Math.max(iconSize * besideScale, Math.min(iconSize, fontSize))
    readonly property real shownHPadding: fieldHPadding * besideScale

    readonly property color accent: AppTheme.authAccent
    readonly property color errorColor: "#D32F2F"
    readonly property alias input: input

    signal eyeClicked()

    spacing: Responsive.hp(0.5)
    // Room for the label once it floats onto the outline.
    topPadding: Math.ceil(field.labelSize * 0.6)

    Item {
        id: box
        width: field.width
        height: Responsive.controlHeight(input.implicitHeight + 2 * field.fieldVPadding)

        // A label too long to rest inside the field (a large text scale) stays on the outline,
        // where it has the field's whole width.
        readonly property bool labelFitsInside: Math.ceil(restingLabel.advanceWidth) + 4 <= input.width
        readonly property bool floated: input.activeFocus || input.text.length > 0 || !labelFitsInside
        TextMetrics {
            id: restingLabel
            font.family: labelText.font.family
            font.pixelSize: field.labelSize
            text: field.label
        }
        readonly property color outline: field.errorText !== "" ? field.errorColor
                                         : input.activeFocus ? field.accent : AppTheme.withAlpha(AppTheme.ink, 0.38)

        Rectangle {
            anchors.fill: parent
            radius: Responsive.wp(3)
            color: "transparent"
            border.color: box.outline
            border.width: input.activeFocus ? Responsive.wp(0.5) : 1
        }

        Icon {
            id: leading
            codePoint: field.iconCodePoint
            size: field.shownIconSize
            color: field.errorText !== "" ? field.errorColor : input.activeFocus ? field.accent : AppTheme.withAlpha(AppTheme.ink, 0.54)
            anchors.left: parent.left
            anchors.leftMargin: field.shownHPadding
            anchors.verticalCenter: parent.verticalCenter
        }

        TextField {
            id: input
            anchors.left: leading.right
            anchors.leftMargin: field.shownHPadding
            anchors.right: eye.visible ? eye.left : parent.right
            anchors.rightMargin: eye.visible ? Responsive.wp(1) * field.besideScale : field.shownHPadding
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            background: null
            font.pixelSize: field.fontSize
            font.weight: field.fontWeight
            font.letterSpacing: field.letterSpacing
            horizontalAlignment: field.textAlignment
            color: AppTheme.withAlpha(AppTheme.ink, 0.87)
            selectByMouse: true
            echoMode: field.secret && field.obscured ? TextInput.Password : TextInput.Normal
            // A secret stays out of prediction and input history whether it is shown or not.
            inputMethodHints: field.secret ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                                           : Qt.ImhNone
        }

        IconButton {
            id: eye
            objectName: "eyeButton"
            visible: field.secret
            codePoint: field.obscured ? 62109 : 62108
            size: field.shownIconSize
            // Within the field, whose height wide windows cap.
            width: Math.min(field.eyeWidth(size), box.height)
            height: width
            color: AppTheme.withAlpha(AppTheme.ink, 0.54)
            focusPolicy: Qt.NoFocus
            anchors.right: parent.right
            anchors.rightMargin: field.shownHPadding / 2
            anchors.verticalCenter: parent.verticalCenter
            onClicked: field.eyeClicked()
        }

        // The label: inside the field while it is empty and unfocused, on the outline otherwise.
        Rectangle {
            id: labelPlate
            x: box.floated ? Responsive.wp(2) : input.x - 2
            y: box.floated ? -height / 2 : (box.height - height) / 2
            // A label longer than the field (a large text scale) ends in an ellipsis.
            width: Math.min(labelText.implicitWidth + 4, box.floated ? box.width - 2 * x : input.width + 4)
            height: labelText.implicitHeight
            color: box.floated ? AppTheme.surface : "transparent"
            AppText {
                id: labelText
                x: 2
                width: parent.width - 4
                elide: Text.ElideRight
                text: field.label
                // Smaller once the field is in use; a label on the outline only for want of room
                // keeps its size.
                font.pixelSize: input.activeFocus || input.text.length > 0
                                ? Math.round(Math.max(field.labelSize * 0.9, field.floatedLabelFloor)) : field.labelSize
                color: field.errorText !== "" ? field.errorColor
                       : input.activeFocus ? field.accent : AppTheme.withAlpha(AppTheme.ink, 0.6)
            }
        }
    }

    AppText {
        objectName: "errorText"
        visible: field.errorText !== ""
        text: field.errorText
        color: field.errorColor
        font.pixelSize: field.errorSize
        leftPadding: field.shownHPadding
        width: field.width
        wrapMode: Text.Wrap
    }

    // The text of a secret does not outlive its form.
    Component.onDestruction: if (secret) input.clear()
}
