/*
 * Sends the network lookup's GET requests through HttpClient. Each call builds a new client whose
 * connect, send and receive time-outs all take the one value passed in. The URL's query is split
 * off and passed separately, and only the raw body comes back. The two main lookups turn that body
 * into a JSON object when it parses as one, and into text otherwise.
 */
#include "httplookuptransport.h"

#include "app/utils/appconstants.h"
#include "httpclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {
QJsonValue jsonOrText(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only a JSON object is kept as JSON; an array, a scalar or unparsable bytes are returned as
    // the body's text.
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    return QString::fromUtf8(body);
}
} // namespace

QCoro::Task<QByteArray> HttpLookupTransport::fetch(QString url, std::chrono::milliseconds timeout, int maxRedirects) {
    HttpClient::Options options;
    options.connectTimeout = timeout;
    options.sendTimeout = timeout;
    options.receiveTimeout = timeout;
    options.maxRedirects = maxRedirects;
    HttpClient client(options);
    const QUrl parsed(url);
    // The query is stripped from the URL and passed as a QUrlQuery, so "host/path?format=json"
    // becomes "host/path" plus format=json, not a doubled query.
    QUrl withoutQuery = parsed;
    withoutQuery.setQuery(QString());
    const HttpResponse response = co_await client.get(withoutQuery.toString(), QUrlQuery(parsed.query()));
    co_return response.rawBody;
}

QCoro::Task<QJsonValue> HttpLookupTransport::mainCurrentIp() {
    const QByteArray body = co_await fetch(AppConstants::ipifyUrl() + QStringLiteral("?format=json"),
                                           AppConstants::getAdaptiveTimeout(QStringLiteral("ip_detection")), 5);
    co_return jsonOrText(body);
}

QCoro::Task<QJsonValue> HttpLookupTransport::mainGeoInfo(QString ip) {
    const QByteArray body = co_await fetch(AppConstants::geoipUrl() + QLatin1Char('/') + ip + QStringLiteral("/json/"),
                                           AppConstants::getAdaptiveTimeout(QStringLiteral("geo_location")), 5);
    co_return jsonOrText(body);
}

QCoro::Task<QByteArray> HttpLookupTransport::get(QString url, std::chrono::milliseconds timeout) {
    // Plain gets follow up to 2 redirects; the two main lookups allow 5.
    co_return co_await fetch(url, timeout, 2);
}
