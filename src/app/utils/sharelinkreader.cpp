/*
 * Turns a vmess share link into a remark and a port. The text after the scheme is normalised to
 * padded standard Base64, decoded to a JSON object and read; a wrong scheme, bad Base64 or a
 * payload that is not an object each throws an AppError.
 */
#include "sharelinkreader.h"

#include "app/core/apperror.h"
#include "app/core/validators.h"
#include "vmesslink.h"

namespace ShareLinkReader {

VmessSummary readVmess(const QString &link) {
    if (!VmessLink::isShareLink(link))
        throw AppError(QStringLiteral("Not a vmess share link"));
    QByteArray encoded = link.mid(VmessLink::scheme.size()).trimmed().toLatin1();
    // Links in the wild drop the padding or use the URL-safe alphabet.
    encoded.replace('-', '+').replace('_', '/');
    // A 6-character payload gets two '=' appended to reach 8; a 4-character payload gets none.
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const VmessLink::Decoded decoded = VmessLink::decodePayload(encoded);
    if (decoded.failure == VmessLink::Failure::base64)
        throw AppError(QStringLiteral("vmess share link is not valid Base64"));
    if (!decoded.ok())
        throw AppError(QStringLiteral("vmess share link does not hold a JSON object"));
    const QJsonObject &object = decoded.object;
    VmessSummary summary;
    const QJsonValue remark = object.value(QStringLiteral("ps"));
    // A missing "ps" value, or one that is not a string, reads as "Unknown Server".
    summary.remark = remark.isString() ? remark.toString() : QStringLiteral("Unknown Server");
    summary.port = Validators::port(object.value(QStringLiteral("port")).toVariant());
    return summary;
}

} // namespace ShareLinkReader
