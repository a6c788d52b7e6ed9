/*
 * Converts between dotted IPv4 text and a 32-bit number whose first octet is the high byte, giving
 * the route commands address checks and canonical text.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Dotted IPv4 text to a number and back, as the Windows tools read addresses.
inline std::optional<quint32> parseIpv4(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        // Each part must be decimal 0 to 255. Empty parts and a '+' sign are rejected, while "010"
        // reads as 10.
        if (!ok || part.isEmpty() || octet > 255 || part.startsWith(QLatin1Char('+')))
            return std::nullopt;
        address = (address << 8) | octet;
    }
    return address;
}

inline QString formatIpv4(quint32 address) {
    // The output is always plain decimal with no leading zeros.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24).arg((address >> 16) & 0xff).arg((address >> 8) & 0xff).arg(address & 0xff);
}
