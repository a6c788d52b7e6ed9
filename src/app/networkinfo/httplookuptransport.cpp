/*
 * Carries out the network lookup's requests. The service's own address and location lookups go
 * through an ApiService built at first use. Plain GETs to the public services go through a fresh
 * HttpClient each time. Answers are handed back raw, as JSON or text, for the caller to judge.
 */
#include "httplookuptransport.h"

#include "app/backend/apiservice.h"
#include "app/backend/httpclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {
// The lookups' answers as JSON whatever content type the service declared.
QJsonValue jsonOrText(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only a parsed object counts, so an array or invalid JSON is returned as the body's text.
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    return QString::fromUtf8(body);
}
} // namespace

HttpLookupTransport::HttpLookupTransport() = default;

HttpLookupTransport::~HttpLookupTransport() = default;

ApiService &HttpLookupTransport::api() {
    if (!_api)
        _api = std::make_unique<ApiService>();
    return *_api;
}

QCoro::Task<QJsonValue> HttpLookupTransport::mainCurrentIp() {
    const HttpResponse response = co_await api().getCurrentIP();
    co_return jsonOrText(response.rawBody);
}

QCoro::Task<QJsonValue> HttpLookupTransport::mainGeoInfo(QString ip) {
    const HttpResponse response = co_await api().getGeoIPInfo(ip);
    co_return jsonOrText(response.rawBody);
}

QCoro::Task<QByteArray> HttpLookupTransport::get(QString url, std::chrono::milliseconds timeout) {
    HttpClient::Options options;
    options.connectTimeout = timeout;
    options.sendTimeout = timeout;
    options.receiveTimeout = timeout;
    options.maxRedirects = 2;
    HttpClient client(options);
    const QUrl parsed(url);
    QUrl withoutQuery = parsed;
    // The query is split off and passed on its own, so "base?format=json" requests base with
    // format=json as a query item.
    withoutQuery.setQuery(QString());
    const HttpResponse response = co_await client.get(withoutQuery.toString(), QUrlQuery(parsed.query()));
    co_return response.rawBody;
}
