/*
 * Resolves HTML character references the way a reader of HTML does. find looks at an '&' and
 * returns the reference's length plus a normalised spelling that always ends in ';'. decoded turns
 * one such complete reference into its characters, and decodedAttribute walks a value, pairing
 * find with decoded. Named lookups use a binary search with strcmp, so NamedReferences::kTable and
 * kLegacy must be sorted in strcmp order. Numbers go through numbered, which replaces out-of-range
 * values and applies the standard's reading of 128 to 159.
 */
#include "characterreferences.h"

#include "htmlsanitizer.h"
#include "namedreferences.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The characters the standard reads numbers 128 to 159 as (0: the number itself).
constexpr char16_t kWindows1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                       0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Callers pass only digits of the given base. Once the value passes 0x10FFFF the loop stops, so
// the next multiply cannot overflow char32_t. For example, "41" in base 16 gives 4*16+1 = 65,
// which is 'A'.
QString numbered(QStringView digits, int base) {
    char32_t value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        // OR-ing with 0x20 lower-cases an ASCII letter, so 'A' and 'a' both give 10.
        value = value * char32_t(base) + (u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10);
        if (value > 0x10FFFF)
            return QString(QChar::ReplacementCharacter);
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return QString(QChar::ReplacementCharacter);
    // A zero in the table means the number keeps its own code point.
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0)
        return QString(QChar(kWindows1252[value - 0x80]));
    return QString::fromUcs4(&value, 1);
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isHexDigit(QChar c) { return isDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); }
bool isAsciiAlphanumeric(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// The longest legacy name that name starts with, or "".
QByteArray legacyNameAt(QStringView name) {
    constexpr qsizetype kLongestLegacy = 6;
    // Lengths are tried from the longest (6) down to 2, so the longest legacy name wins. For
    // "notit;" it tries "notit", "noti", then "not".
    for (qsizetype length = std::min(name.size(), kLongestLegacy); length > 1; --length) {
        const QByteArray key = name.left(length).toLatin1();
        const auto *end = NamedReferences::kLegacy + NamedReferences::kLegacySize;
        const auto *found = std::lower_bound(NamedReferences::kLegacy, end, key,
                                             [](const char *entry, const QByteArray &k) { return std::strcmp(entry, k.constData()) < 0; });
        if (found != end && key == *found)
            return key;
    }
    return QByteArray();
}

} // namespace

namespace CharacterReferences {

Found find(QStringView text, bool inAttribute) {
    // A name the table does not know may still start with a legacy one ("&notit;").
    if (const qsizetype whole = HtmlSanitizer::referenceLength(text); whole > 0 && (text[1] == QLatin1Char('#') || decoded(text.left(whole)) != text.left(whole)))
        return Found{whole, text.left(whole).toString()};
    // A number that referenceLength refused, such as one without ';' or one with too many digits.
    if (text.size() > 1 && text[1] == QLatin1Char('#')) {
        const bool hex = text.size() > 2 && (text[2] == QLatin1Char('x') || text[2] == QLatin1Char('X'));
        qsizetype i = hex ? 3 : 2;
        const qsizetype start = i;
        char32_t value = 0;
        while (i < text.size() && (hex ? isHexDigit(text[i]) : isDigit(text[i]))) {
            const char16_t u = text[i].unicode();
            // The value is clamped at 0x110000 so long digit runs cannot overflow. decoded later
            // turns that value into U+FFFD.
            value = std::min<char32_t>(0x110000, value * (hex ? 16 : 10) + (u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10));
            ++i;
        }
        // "&#" or "&#x" with no digits is not a reference.
        if (i == start)
            return Found();
        if (i < text.size() && text[i] == QLatin1Char(';'))
            ++i;
        // Written in decimal with ';'. For example, "&#65x" has length 4 and is written "&#65;".
        return Found{i, QStringLiteral("&#%1;").arg(value)};
    }
    const QByteArray name = legacyNameAt(text.mid(1));
    if (name.isEmpty())
        return Found();
    const qsizetype after = 1 + name.size();
    // In an attribute, "&not=" or "&notx" stays as written.
    if (inAttribute && after < text.size() && (isAsciiAlphanumeric(text[after]) || text[after] == QLatin1Char('=')))
        return Found();
    return Found{after, QLatin1Char('&') + QString::fromLatin1(name) + QLatin1Char(';')};
}

QString decodedAttribute(QStringView value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // find always writes the reference with its ';', which is the form decoded expects.
        const Found found = value[i] == QLatin1Char('&') ? find(value.mid(i), true) : Found();
        if (found.length == 0) {
            out += value[i];
            continue;
        }
        out += decoded(found.written);
        // Skips the rest of the reference; the loop's ++i covers its last character.
        i += found.length - 1;
    }
    return out;
}

QString decoded(QStringView reference) {
    // Requires the reference to start with '&' and end with ';', which are both stripped here.
    const QStringView body = reference.mid(1, reference.size() - 2);
    if (body.startsWith(QLatin1Char('#'))) {
        const bool hex = body.size() > 1 && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'));
        return numbered(body.mid(hex ? 2 : 1), hex ? 16 : 10);
    }
    const QByteArray name = body.toLatin1();
    const auto *end = NamedReferences::kTable + NamedReferences::kTableSize;
    const auto *found = std::lower_bound(NamedReferences::kTable, end, name, [](const NamedReferences::Entry &entry, const QByteArray &key) {
        return std::strcmp(entry.name, key.constData()) < 0;
    });
    // An unknown name returns the reference unchanged, which find relies on.
    if (found == end || name != found->name)
        return reference.toString();
    return QString::fromUtf16(found->text);
}

} // namespace CharacterReferences
