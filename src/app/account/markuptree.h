#pragma once

#include <QString>
#include <vector>

// A document in the sanitiser's subset (its output, or a built-in page written in it) as a
// tree, its character references decoded: text nodes hold the characters a reader sees.
struct MarkupNode {
    QString name;    // lower case; empty for a text node
    QString classes; // the class attribute as written
    QString text;    // of a text node
    std::vector<MarkupNode> children;
    qsizetype cost = 0; // free for a reader of the tree to fill in

    bool isText() const { return name.isEmpty(); }
    // A text node of white space only, which HTML does not show between rows or items.
    bool isBlank() const;
};

// One pass over the text. A closing tag closes what was left open inside its element; one
// that closes nothing open is dropped; a "<" that opens no tag is text.
MarkupNode markupTree(const QString &safeHtml);
