#pragma once

#include <QByteArray>

// A window that shows a document as the legal dialogs do, in a wrapping rich-text Text: its
// property html is the text, lines the lines it was laid out in.
inline constexpr const char *kRichTextWindowQml =
    "import QtQuick\n"
    "Window { width: 400; height: 600; visible: true\n"
    "  property alias html: text.text\n"
    "  property alias lines: text.lineCount\n"
    "  Text { id: text; width: 380; wrapMode: Text.Wrap; textFormat: Text.RichText } }";
