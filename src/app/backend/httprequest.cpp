/*
 * Builds request values and keeps their headers as an ordered list of name/value pairs searched
 * one by one, so a name matched in any letter case is stored once, under the spelling it was first
 * set with.
 */
#include "httprequest.h"

HttpRequest HttpRequest::get(const QString &path, const QUrlQuery &query) {
    HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.query = query;
    return request;
}

HttpRequest HttpRequest::post(const QString &path, std::optional<OrderedJson> body) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = std::move(body);
    return request;
}

// Setting "content-type" after "Content-Type" overwrites the value of the first entry and keeps
// its original name and position.
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    // An absent header reads as an empty array, the same as one set to empty; hasHeader tells the
    // two apart.
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const {
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString HttpRequest::label() const {
    QString shown = path;
    // An absolute address may carry a query of its own; only its path is named.
    const int queryStart = shown.indexOf(QLatin1Char('?'));
    if (queryStart >= 0)
        shown.truncate(queryStart);
    return QString::fromLatin1(method) + QLatin1Char(' ') + shown;
}
