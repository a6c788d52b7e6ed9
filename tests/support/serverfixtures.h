#pragma once

#include "app/servers/quickserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Backend server records for tests.
namespace ServerFixtures {

// A vmess share link carrying json.
inline QString shareLink(const QByteArray &json) { return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64()); }

inline QString shareLink(const QJsonObject &link) { return shareLink(QJsonDocument(link).toJson(QJsonDocument::Compact)); }

inline QString vmessLink(const QString &address, int port = 443, const QString &id = QStringLiteral("b831381d-6324-4d53-ad4f-8cda48b30811")) {
    const QJsonObject link{{"v", "2"}, {"ps", address}, {"add", address}, {"port", port}, {"id", id}, {"net", "ws"}};
    return shareLink(link);
}

// A valid V2Ray record as the backend sends it.
inline QJsonObject record(const QString &id, const QString &country, const QString &ip = QStringLiteral("203.0.113.10")) {
    return QJsonObject{{"ID", id}, {"country", country}, {"city", "City " + id}, {"ip", ip},
                       {"name", "Server " + id}, {"protocol", "V2Ray"}, {"config", vmessLink(ip)}};
}

// The Frankfurt server the connection tests select, with the given id and share link.
inline QuickServer::Fields frankfurtFields(const QString &id, const QString &config) {
    QuickServer::Fields fields;
    fields.id = id;
    fields.country = QStringLiteral("Germany");
    fields.name = QStringLiteral("Frankfurt 1");
    fields.ip = QStringLiteral("203.0.113.10");
    fields.config = config;
    return fields;
}

inline QuickServer frankfurt(const QString &id, const QString &config) { return QuickServer(frankfurtFields(id, config)); }

} // namespace ServerFixtures
