#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>

// A request as the stand-in's handlers see it, and the answer they give.
struct StandinRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QJsonObject json() const;
    QByteArray bearerToken() const;
};

struct StandinReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";

    static StandinReply json(int status, const QJsonValue &value);
    static StandinReply text(int status, const QByteArray &text);
    static StandinReply failure(int status, const QString &errorCode, const QString &message);
};
