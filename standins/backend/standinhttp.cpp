#include "standinhttp.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject StandinRequest::json() const { return QJsonDocument::fromJson(body).object(); }

QByteArray StandinRequest::bearerToken() const {
    const QByteArray value = headers.value("authorization");
    // 7 is the length of "Bearer "; a header without that exact, case-sensitive prefix gives an
    // empty token.
    return value.startsWith("Bearer ") ? value.mid(7) : QByteArray();
}

StandinReply StandinReply::json(int status, const QJsonValue &value) {
    QByteArray text;
    // QJsonDocument holds only objects or arrays, so a scalar is wrapped in a one-item array and
    // the brackets are cut off, leaving e.g. "42" or "\"text\"".
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return StandinReply{status, text, "application/json; charset=UTF-8"};
}

StandinReply StandinReply::text(int status, const QByteArray &text) { return StandinReply{status, text, "text/plain"}; }

StandinReply StandinReply::failure(int status, const QString &errorCode, const QString &message) {
    return json(status, QJsonObject{{"success", false}, {"error_code", errorCode}, {"code", errorCode}, {"message", message},
                                    {"data", QJsonObject{{"status", status}}}});
}
