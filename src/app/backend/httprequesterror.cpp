/*
 * Builds an error's message from its kind, the answer's status if there was one, the request label
 * and an optional detail, and hands HttpError the status and raw body, or 0 and an empty body when
 * no answer came.
 */
#include "httprequesterror.h"

namespace {
QString messageFor(HttpRequestError::Kind kind, const HttpRequest &request, const std::optional<HttpResponse> &answer,
                   const QString &detail) {
    QString text = HttpRequestError::kindName(kind);
    if (answer)
        text += QStringLiteral(" (status %1)").arg(answer->status);
    text += QStringLiteral(" for ") + request.label();
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}
} // namespace

// The base is constructed before the members, so messageFor reads the request parameter before it
// is moved into _request.
HttpRequestError::HttpRequestError(Kind kind, HttpRequest request, std::optional<HttpResponse> answer,
                                   const QString &detail)
    : HttpError(answer ? answer->status : 0, answer ? answer->rawBody : QByteArray(),
                messageFor(kind, request, answer, detail)),
      _kind(kind), _request(std::move(request)), _answer(std::move(answer)) {}

QString HttpRequestError::kindName(Kind kind) {
    switch (kind) {
    case Kind::ConnectionTimeout: return QStringLiteral("Connection timeout");
    case Kind::SendTimeout: return QStringLiteral("Send timeout");
    case Kind::ReceiveTimeout: return QStringLiteral("Receive timeout");
    case Kind::BadAnswer: return QStringLiteral("Bad answer");
    case Kind::BadCertificate: return QStringLiteral("Bad certificate");
    case Kind::Cancelled: return QStringLiteral("Request cancelled");
    case Kind::ConnectionFailure: return QStringLiteral("Connection failure");
    // Other falls through to the generic text after the switch.
    case Kind::Other: break;
    }
    return QStringLiteral("Request failed");
}
