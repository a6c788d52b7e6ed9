/*
 * Decodes a vmess share link in three layers (Base64, then UTF-8 text, then a JSON object) and
 * reports which layer failed and why. read keeps the untrimmed link text beside the decoded
 * result, so callers need not decode it again.
 */
#include "vmesslink.h"

#include "app/core/base64text.h"

#include <QJsonDocument>

namespace VmessLink {

bool isShareLink(const QString &text) {
    return text.startsWith(scheme);
}

Decoded decodePayload(const QByteArray &base64) {
    const auto fail = [](Failure failure, const QString &reason) { return Decoded{QJsonObject(), failure, reason}; };
    Base64Text::Failure textFailure = Base64Text::Failure::none;
    const auto json = Base64Text::decode(base64, &textFailure);
    if (textFailure == Base64Text::Failure::base64)
        return fail(Failure::base64, QStringLiteral("Invalid Base64 data"));
    // With no Base64 failure, an empty result is taken to mean the bytes were not UTF-8 text.
    if (!json)
        return fail(Failure::content, QStringLiteral("Invalid UTF-8 text"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(Failure::content,
                    QStringLiteral("Invalid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return fail(Failure::content, QStringLiteral("Not a JSON object"));
    return Decoded{document.object(), Failure::none, QString()};
}

Link read(const QString &text) {
    QString encoded = text.trimmed();
    const qsizetype at = encoded.indexOf(scheme);
    if (at >= 0)
        encoded.remove(at, scheme.size());
    return Link{text, decodePayload(encoded.toLatin1())};
}

} // namespace VmessLink
