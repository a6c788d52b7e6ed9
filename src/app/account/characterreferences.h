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
} // namespace CharacterReferences
