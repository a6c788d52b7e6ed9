#pragma once

#include <QObject>
#include <QQuickItem>
#include <QTextDocument>

void qml_register_types_HalvoVPN();

// A window that shows a document as the legal dialogs do: its rows (property rows, a
// LegalBlockModel) in a list that builds only those in view, each block a wrapping rich-text
// Text with the service's style sheet at its text's height as the dialogs size it (a part of a
// table drawn as one grid a LegalTableBlock), in a theme of fixed colours, at the text size of
// 12 px.
inline constexpr const char *kRichTextWindowQml =
    "import QtQuick\n"
    "import HalvoVPN\n"
    "import \"qrc:/HalvoVPN/qml/screens/legal/LegalStyles.js\" as LegalStyles\n"
    "Window { id: window; width: 400; height: 600; visible: true\n"
    "  property alias rows: list.model\n"
    "  function px(x) { return x }\n"
    "  readonly property var theme: ({ textOnDark: Qt.color('#ffffff'), ink: Qt.color('#000000'), textPrimary: Qt.color('#1f2937'),\n"
    "    brand: Qt.color('#1e3a8a'), accent: Qt.color('#3b82f6'), caution: Qt.color('#f59e0b'), success: Qt.color('#10b981') })\n"
    "  readonly property var rules: LegalStyles.rulesOf(LegalStyles.service(false, px, Qt.color('#ffffff'), theme))\n"
    "  ListView { id: list; objectName: \"rows\"; anchors.fill: parent; clip: true\n"
    "    delegate: Item { id: row; required property string html; required property bool table; objectName: \"block\"\n"
    "      width: 380; height: block ? block.height : 0\n"
    "      readonly property string page: LegalStyles.page(window.rules, html)\n"
    "      readonly property Item block: table ? tableBlock.item : text\n"
    "      Text { id: text; visible: !row.table; width: 380; height: Math.max(1, contentHeight)\n"
    "        wrapMode: Text.Wrap; textFormat: Text.RichText; text: row.table ? \"\" : row.page }\n"
    "      Loader { id: tableBlock; width: 380; active: row.table\n"
    "        sourceComponent: LegalTableBlock { height: Math.max(1, Math.ceil(implicitHeight)); text: row.page } } } } }";

// The window's QML, the client's own types registered for it (LegalTableBlock): they register
// as the program starts once their registration is linked in.
inline QByteArray richTextWindowQml() {
    volatile auto registration = &qml_register_types_HalvoVPN;
    Q_UNUSED(registration);
    return kRichTextWindowQml;
}

// The list of the window's rows.
inline QQuickItem *rowList(const QObject *window) { return window->findChild<QQuickItem *>(QStringLiteral("rows")); }

// The rows built, in their order (a list view builds those in view and a few beside them).
inline QList<QQuickItem *> builtRows(const QObject *window) {
    QList<QQuickItem *> rows;
    for (QQuickItem *item : rowList(window)->property("contentItem").value<QQuickItem *>()->childItems())
        if (item->objectName() == QLatin1String("block") && item->isVisible())
            rows.append(item);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    return rows;
}

// The item that shows a row's block: a Text, or a LegalTableBlock.
inline QQuickItem *shownBlock(const QQuickItem *row) { return row->property("block").value<QQuickItem *>(); }

// The document a row's block made of its html (a Text keeps its rich text in a child
// QTextDocument, as does a LegalTableBlock), or none.
inline const QTextDocument *richTextDocument(const QQuickItem *row) {
    const QQuickItem *block = shownBlock(row);
    return block ? block->findChild<QTextDocument *>() : nullptr;
}

// Whether the row's block is laid out to a height.
inline bool laidOut(const QQuickItem *row) {
    const QQuickItem *block = shownBlock(row);
    return richTextDocument(row) && block->property("contentHeight").toReal() > 0;
}

// Whether a line of the row's block is wider than the block.
inline bool widerThanItself(const QQuickItem *row) {
    const QQuickItem *block = shownBlock(row);
    return block && block->property("contentWidth").toReal() > block->width() + 0.5;
}
