/*
 * Checks text and loosely typed values before they are used: a strict dotted IPv4 form and a port
 * number in 1..65535.
 */
#include "validators.h"

#include <QStringList>
#include <cmath>

namespace Validators {

bool isDottedIpv4(const QString &text) {
    // Splitting keeps empty pieces, so "1..2.3" gives four parts with one empty and fails below,
    // while "1.2.3" gives three.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        // A lone "0" passes, but "00" or "010" fail.
        if (part.size() > 1 && part.startsWith(QLatin1Char('0')))
            return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

std::optional<int> port(const QVariant &value) {
    qint64 number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Checked before the cast, so a fractional or out-of-range double such as 8080.5 never
        // becomes a number, while 8080.0 gives 8080.
        if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > 65535)
            return std::nullopt;
        number = qint64(d);
        break;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        // Five digits at most, so "65536" still passes here and fails the range check below.
        if (text.isEmpty() || text.size() > 5)
            return std::nullopt;
        for (QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        number = text.toLongLong();
        break;
    }
    default:
        return std::nullopt;
    }
    if (number < 1 || number > 65535)
        return std::nullopt;
    return int(number);
}

} // namespace Validators
