#include "characterreferences.h"

#include "namedreferences.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The characters the standard reads numbers 128 to 159 as (0: the number itself).
constexpr char16_t kWindows1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                       0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

QString numbered(QStringView digits, int base) {
    char32_t value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        value = value * char32_t(base) + (u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10);
        if (value > 0x10FFFF)
            return QString(QChar::ReplacementCharacter);
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return QString(QChar::ReplacementCharacter);
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0)
        return QString(QChar(kWindows1252[value - 0x80]));
    return QString::fromUcs4(&value, 1);
}

} // namespace

namespace CharacterReferences {

QString decoded(QStringView reference) {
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
    if (found == end || name != found->name)
        return reference.toString();
    return QString::fromUtf16(found->text);
}

} // namespace CharacterReferences
