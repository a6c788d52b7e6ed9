#pragma once

#include <QObject>
#include <QQuickItem>
#include <QTextDocument>

// A window that shows a document as the legal dialogs do, in a wrapping rich-text Text: its
// property html is the text, paintedHeight the height it was laid out to.
inline constexpr const char *kRichTextWindowQml =
    "import QtQuick\n"
    "Window { width: 400; height: 600; visible: true\n"
    "  property alias html: text.text\n"
    "  property alias paintedHeight: text.paintedHeight\n"
    "  Text { id: text; objectName: \"richText\"; width: 380; wrapMode: Text.Wrap; textFormat: Text.RichText } }";

// The document the window's Text made of its html (a Text keeps its rich text in a child
// QTextDocument), or none.
inline const QTextDocument *richTextDocument(const QObject *window) {
    const auto *text = window->findChild<QQuickItem *>(QStringLiteral("richText"));
    return text ? text->findChild<QTextDocument *>() : nullptr;
}
