#pragma once

#include <QString>
#include <utility>
#include <vector>

// A document in the sanitiser's subset (its output, or a built-in page written in it) as a
// tree, its character references decoded: text nodes hold the characters a reader sees.
struct MarkupNode {
    QString name;    // lower case; empty for a text node
    QString classes; // the class attribute as written
    QString dir;     // the dir attribute as written
    // The other attributes the subset keeps (a numbered list's start, type and reversed, an
    // item's value), as written.
    std::vector<std::pair<QString, QString>> attributes;
    QString text;    // of a text node
    std::vector<MarkupNode> children;
    qsizetype cost = 0; // free for a reader of the tree to fill in

    bool isText() const { return name.isEmpty(); }
    // The value of an attribute of attributes, "" when it has none.
    QString attribute(QLatin1StringView key) const;
    // A text node of white space only, which HTML does not show between rows or items.
    bool isBlank() const;
};

// One pass over the text. A closing tag closes what was left open inside its element; one
// that closes nothing open is dropped; a "<" that opens no tag is text.
MarkupNode markupTree(const QString &safeHtml);
