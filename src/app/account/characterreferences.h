#pragma once

#include <QString>
#include <QStringView>

// What a character reference stands for, as a reader of HTML sees it.
namespace CharacterReferences {
// The characters of reference, one HtmlSanitizer::referenceLength accepts ("&amp;", "&#169;",
// "&#x41;"): a named one from the standard's table, itself as written when the name is not
// in it; a number as its character, with the standard's reading of 128 to 159 as the
// Windows code page, and U+FFFD for zero, a surrogate or a number beyond Unicode.
QString decoded(QStringView reference);

// A reference as a reader of HTML finds it at text[0] == '&', with or without its ";" (a
// number, or one of the standard's legacy names, the longest that fits): its length in text,
// 0 when there is none, and the same reference written with its ";" (a number beyond Unicode
// as 1114112). In an attribute's value a legacy name without ";" followed by a letter, a digit
// or "=" stands as written.
struct Found {
    qsizetype length = 0;
    QString written;
};
Found find(QStringView text, bool inAttribute);
// An attribute's value as a reader sees it, its references decoded.
QString decodedAttribute(QStringView value);
} // namespace CharacterReferences
