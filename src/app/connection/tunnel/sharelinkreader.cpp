/*
 * Turns an already decoded vmess link into a summary. It checks, in this order, that the text is a
 * share link, that its Base64 decoded, and that the result held a JSON object.
 */
#include "sharelinkreader.h"

#include "app/core/apperror.h"
#include "app/core/validators.h"

namespace ShareLinkReader {

VmessSummary readVmess(const VmessLink::Link &link) {
    if (!link.isShareLink())
        throw AppError(QStringLiteral("Not a vmess share link"));
    const VmessLink::Decoded &decoded = link.decoded;
    if (decoded.failure == VmessLink::Failure::base64)
        throw AppError(QStringLiteral("vmess share link is not valid Base64"));
    if (!decoded.ok())
        throw AppError(QStringLiteral("vmess share link does not hold a JSON object"));
    const QJsonObject &object = decoded.object;
    VmessSummary summary;
    const QJsonValue remark = object.value(QStringLiteral("ps"));
    // A "ps" that is present but not a string, such as a number, also falls back to the default.
    summary.remark = remark.isString() ? remark.toString() : QStringLiteral("Unknown Server");
    summary.port = Validators::port(object.value(QStringLiteral("port")).toVariant());
    return summary;
}

} // namespace ShareLinkReader
