#pragma once

#include "app/core/orderedjson.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <optional>

// One request as a client sends it: method, a path (resolved against the client's base
// address unless it is an absolute URL), query, headers and an optional JSON body. Kept as a
// value so that a failed request can be sent again exactly as it was.
struct HttpRequest {
    QByteArray method = "GET";
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<OrderedJson> body;

    static HttpRequest get(const QString &path, const QUrlQuery &query = {});
    static HttpRequest post(const QString &path, std::optional<OrderedJson> body = std::nullopt);

    // Header names compare without regard to case; setting one replaces it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    // "GET /custom/v1/servers": what logs and error texts name a request by. It never
    // carries the query, the headers or the body.
    QString label() const;
};
