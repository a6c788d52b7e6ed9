#pragma once

#include <QObject>
#include <QQuickItem>
#include <QTextDocument>

// A window that shows a document as the legal dialogs do: its rows (property rows, a
// LegalBlockModel) in a list that builds only those in view, each block a wrapping rich-text
// Text with a style sheet of the dialogs' kind.
inline constexpr const char *kRichTextWindowQml =
    "import QtQuick\n"
    "Window { width: 400; height: 600; visible: true\n"
    "  property alias rows: list.model\n"
    "  ListView { id: list; objectName: \"rows\"; anchors.fill: parent; clip: true\n"
    "    delegate: Text { required property string html; objectName: \"block\"; width: 380\n"
    "      wrapMode: Text.Wrap; textFormat: Text.RichText\n"
    "      text: '<html><head><style>body { font-size: 12px; line-height: 150% } p { margin-bottom: 12px }'\n"
    "        + ' td.li { padding-bottom: 4px } table.doc-table { border-style: solid; margin-bottom: 12px }'\n"
    "        + ' td.cell { line-height: 100% }</style></head><body>' + html + '</body></html>' } } }";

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

// The document a row's Text made of its html (a Text keeps its rich text in a child
// QTextDocument), or none.
inline const QTextDocument *richTextDocument(const QQuickItem *row) { return row->findChild<QTextDocument *>(); }
