#include "base64text.h"

#include <QStringDecoder>

namespace Base64Text {

// Decodes strictly, then reads the bytes as UTF-8; when failure is given, it is set on every path,
// to none on success.
std::optional<QString> decode(const QByteArray &base64, Failure *failure) {
    const auto report = [failure](Failure step) {
        if (failure)
            *failure = step;
        return std::nullopt;
    };
    // Any character outside the alphabet aborts the decode instead of being skipped.
    const auto bytes = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return report(Failure::base64);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return report(Failure::utf8);
    report(Failure::none);
    return text;
}

} // namespace Base64Text
