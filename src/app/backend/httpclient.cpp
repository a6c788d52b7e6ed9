/*
 * Sends HTTP requests through a QNetworkAccessManager owned by each client and turns the replies
 * into HttpResponse values. send runs the client's request steps in order, and any of them may
 * answer instead of the network. It then transfers the request; on failure it offers the error to
 * each error step until one produces a response, and otherwise rethrows it. transfer joins the
 * path to the base address, applies headers, redirect policy and timeouts through TransferWatch,
 * and counts the request in a shared in-flight counter. It also decodes JSON bodies, large ones on
 * the storage background thread, and throws unsuccessful or unreadable answers as BadAnswer errors
 * with the answer attached.
 */
#include "httpclient.h"

#include "app/core/scopedcount.h"
#include "app/storage/storethread.h"
#include "transferwatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
// Shared by every HttpClient and read by requestsInFlight; transfer holds a ScopedCount on it
// while the reply is awaited.
int g_inFlight = 0;

// A body this large takes longer than a frame to decode (a thousand servers): it is decoded
// on the background thread, so the window keeps drawing meanwhile.
constexpr qsizetype kBackgroundDecodeBytes = 64 * 1024;

// Decodes any JSON value, scalars at the top included (QJsonDocument takes only objects and arrays).
std::optional<QJsonValue> decodeJson(const QByteArray &raw) {
    // An empty or whitespace-only body decodes to JSON null instead of failing.
    if (raw.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    // The brackets let a bare scalar such as 42 parse as a one-element array. The size check
    // rejects a body like 1,2, which would become two elements.
    const QJsonDocument document = QJsonDocument::fromJson("[" + raw + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

bool declaresJson(const QByteArray &contentType) {
    // Matches any content type containing "json" in any case, application/json and
    // application/problem+json alike.
    return contentType.toLower().contains("json");
}

// Maps Qt network errors to the client's error kinds; any code not listed, such as a protocol or
// content error, becomes Other.
HttpRequestError::Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return HttpRequestError::Kind::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpRequestError::Kind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpRequestError::Kind::ConnectionFailure;
    default:
        return HttpRequestError::Kind::Other;
    }
}
} // namespace

HttpClient::HttpClient(Options options, QObject *parent)
    : QObject(parent), _options(std::move(options)), _network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() = default;

int HttpClient::requestsInFlight() { return g_inFlight; }

QCoro::Task<HttpResponse> HttpClient::get(const QString &path, const QUrlQuery &query) {
    co_return co_await send(HttpRequest::get(path, query));
}

QCoro::Task<HttpResponse> HttpClient::post(const QString &path, std::optional<OrderedJson> body) {
    co_return co_await send(HttpRequest::post(path, std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, ErrorSteps errorSteps) {
    // Each await below may outlive the client. A destroyed client then ends the request, as
    // Cancelled after a step or by rethrowing the transfer error.
    QPointer<HttpClient> self(this);
    // Copies: a step may outlive this client (it is removed while the step waits).
    const std::vector<RequestStep> requestSteps = _requestSteps;
    for (const RequestStep &step : requestSteps) {
        // A step gets the request by reference, so it may change it for the later steps. It may
        // also answer outright, which skips the network and the remaining steps.
        std::optional<HttpResponse> answered = co_await step(request);
        if (answered)
            co_return *answered;
        if (!self)
            throw HttpRequestError(HttpRequestError::Kind::Cancelled, request, std::nullopt);
    }

    std::optional<HttpRequestError> failure;
    try {
        co_return co_await transfer(request);
    } catch (const HttpRequestError &error) {
        failure = error;
    }
    if (!self)
        throw *failure;

    // Error steps run in order on the same error, and the first to return a response wins.
    // SkipResending leaves out the steps marked Resending.
    const std::vector<ErrorStepEntry> steps = _errorSteps;
    for (const ErrorStepEntry &entry : steps) {
        if (errorSteps == ErrorSteps::SkipResending && entry.kind == ErrorStepKind::Resending)
            continue;
        std::optional<HttpResponse> resolved = co_await entry.step(*failure);
        if (resolved)
            co_return *resolved;
    }
    throw *failure;
}

QUrl HttpClient::resolve(const HttpRequest &request) const {
    QUrl url(request.path);
    // Only a path without a scheme is joined to the base: trailing slashes are cut from the base
    // and one slash is added. A base of host/api/ and a path of servers become host/api/servers,
    // while a path starting with ? attaches directly.
    if (url.scheme().isEmpty()) {
        QString base = _options.baseUrl;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        QString path = request.path;
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('?')))
            path.prepend(QLatin1Char('/'));
        url = QUrl(base + path);
    }
    // The request's query items are added after any query already in the path, with their encoded
    // values kept as they are.
    if (!request.query.isEmpty()) {
        QUrlQuery query(url);
        for (const auto &[key, value] : request.query.queryItems(QUrl::FullyEncoded))
            query.addQueryItem(key, value);
        url.setQuery(query);
    }
    return url;
}

QCoro::Task<HttpResponse> HttpClient::transfer(HttpRequest request) {
    QNetworkRequest wire(resolve(request));
    for (const auto &[name, value] : request.headers)
        wire.setRawHeader(name, value);
    QByteArray payload;
    if (request.body) {
        // The body is serialized as JSON; Content-Type defaults to application/json only when the
        // request did not set one.
        payload = request.body->toJson(0);
        if (!request.hasHeader("Content-Type"))
            wire.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    // With maxRedirects above zero, Qt follows redirects that do not drop from HTTPS to HTTP, up
    // to that count. At zero, a redirect comes back as an ordinary answer.
    if (_options.maxRedirects > 0) {
        wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        wire.setMaximumRedirectsAllowed(_options.maxRedirects);
    } else {
        wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }

    // A GET without a body goes through get; anything else, a GET with a body included, uses
    // sendCustomRequest with the request's method.
    QNetworkReply *reply = request.body || request.method != "GET"
                               ? _network->sendCustomRequest(wire, request.method, payload)
                               : _network->get(wire);
    // The count is released as soon as the reply ends, before the decode that may take long.
    std::optional<ScopedCount> inFlight(std::in_place, g_inFlight);
    TransferWatch watch(reply, {_options.connectTimeout, _options.sendTimeout, _options.receiveTimeout});
    const TransferWatch::End end = co_await watch.ended();
    inFlight.reset();

    using Kind = HttpRequestError::Kind;
    switch (end) {
    case TransferWatch::End::Gone:
        throw HttpRequestError(Kind::Cancelled, request, std::nullopt);
    case TransferWatch::End::ConnectTimeout:
    case TransferWatch::End::SendTimeout:
    case TransferWatch::End::ReceiveTimeout: {
        const Kind kind = end == TransferWatch::End::ConnectTimeout ? Kind::ConnectionTimeout
                          : end == TransferWatch::End::SendTimeout  ? Kind::SendTimeout
                                                                    : Kind::ReceiveTimeout;
        const milliseconds limit = kind == Kind::ConnectionTimeout ? _options.connectTimeout
                                   : kind == Kind::SendTimeout     ? _options.sendTimeout
                                                                   : _options.receiveTimeout;
        // On a timeout the reply is aborted and queued for deletion. The error text names the
        // limit that passed, for example "no progress within 10000 ms".
        reply->abort();
        reply->deleteLater();
        throw HttpRequestError(kind, request, std::nullopt,
                               QStringLiteral("no progress within %1 ms").arg(limit.count()));
    }
    case TransferWatch::End::Finished:
        break;
    }

    reply->deleteLater();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived, so the Qt error code decides the kind and its text
    // becomes the message.
    if (!statusAttribute.isValid()) {
        const QNetworkReply::NetworkError code = reply->error();
        throw HttpRequestError(kindOf(code), request, std::nullopt, reply->errorString());
    }

    HttpResponse response;
    response.status = statusAttribute.toInt();
    response.rawBody = reply->readAll();
    const bool json = declaresJson(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    std::optional<QJsonValue> decoded;
    // Bodies of 64 KiB or more are decoded on StoreThread and smaller ones inline. The lambda
    // captures its own copy of the raw bytes for the other thread.
    if (json && response.rawBody.size() >= kBackgroundDecodeBytes) {
        std::function<std::optional<QJsonValue>()> decode = [raw = response.rawBody] { return decodeJson(raw); };
        std::optional<QJsonValue> background = co_await StoreThread::run<std::optional<QJsonValue>>(std::move(decode));
        decoded = std::move(background);
    } else if (json) {
        decoded = decodeJson(response.rawBody);
    }
    if (json && decoded) {
        response.body = *decoded;
        response.jsonBody = true;
    } else {
        response.body = QString::fromUtf8(response.rawBody);
    }

    // The status is checked first, so an error answer with broken JSON still reports its status,
    // with the body kept as text.
    if (!response.isSuccess())
        throw HttpRequestError(Kind::BadAnswer, request, response);
    if (json && !decoded)
        throw HttpRequestError(Kind::BadAnswer, request, response, QStringLiteral("unreadable JSON body"));
    co_return response;
}
