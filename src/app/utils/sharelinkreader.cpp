#include "sharelinkreader.h"

#include "app/core/apperror.h"
#include "app/core/validators.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ShareLinkReader {

VmessSummary readVmess(const QString &link) {
    static const QString scheme = QStringLiteral("vmess://");
    if (!link.startsWith(scheme))
        throw AppError(QStringLiteral("Not a vmess share link"));
    QByteArray encoded = link.mid(scheme.size()).trimmed().toLatin1();
    // Links in the wild drop the padding or use the URL-safe alphabet.
    encoded.replace('-', '+').replace('_', '/');
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AppError(QStringLiteral("vmess share link is not valid Base64"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw AppError(QStringLiteral("vmess share link does not hold a JSON object"));
    const QJsonObject object = document.object();
    VmessSummary summary;
    const QJsonValue remark = object.value(QStringLiteral("ps"));
    summary.remark = remark.isString() ? remark.toString() : QStringLiteral("Unknown Server");
    summary.port = Validators::port(object.value(QStringLiteral("port")).toVariant());
    return summary;
}

} // namespace ShareLinkReader
