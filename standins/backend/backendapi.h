#pragma once

#include "standinhttp.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <vector>

// The stand-in's REST backend: demo accounts, plans, servers, connection tracking with a
// device limit, the service login, legal texts, social links, password reset and the
// version check. State lives in memory for the life of the process.
class BackendApi {
public:
    explicit BackendApi(const QJsonObject &fixtures);

    // nullopt when the path is none of the backend's.
    std::optional<StandinReply> handle(const StandinRequest &request);

    // Connects the fixtures' "demo_connections" (other devices of the demo accounts).
    void addDemoConnections();

    // Ends every connection of an account, as another device or the backend would.
    int endConnections(const QString &username);
    // The lowest version code the version check lets through (the fixtures' until changed).
    void setMinimumVersionCode(int code);

private:
    struct Account {
        QJsonObject record; // the account record as the backend sends it, without the token
        QString password;
        QString resetCode;      // the code last "mailed"; empty before the first request
        bool fixedResetCode = false; // demo accounts always get their fixture's code
        bool resetVerified = false;
        int maxDevices = 1;
    };
    struct Connection {
        qint64 id = 0;
        QString username;
        QString deviceId;
        QString deviceName;
        QString platform;
        int serverId = 0;
        QString serverName;
        QByteArray sessionToken;
        QDateTime started;
        QDateTime lastHeartbeat;
    };

    StandinReply login(const StandinRequest &request);
    StandinReply registerAccount(const StandinRequest &request);
    StandinReply profile(Account &account);
    StandinReply updateUser(Account &account, const StandinRequest &request);
    StandinReply membershipStatus(const Account &account);
    StandinReply servers(bool service);
    StandinReply registerConnection(Account &account, const StandinRequest &request);
    StandinReply heartbeat(const StandinRequest &request);
    StandinReply disconnect(const StandinRequest &request);
    StandinReply disconnectOther(Account &account, const QString &idText);
    StandinReply activeConnections(const Account &account);
    StandinReply checkLimit(const Account &account);
    StandinReply plans();
    StandinReply bridgeToken(const StandinRequest &request);
    StandinReply legal();
    StandinReply socialLinks();
    StandinReply resetInitiate(const StandinRequest &request);
    StandinReply resetVerify(const StandinRequest &request);
    StandinReply resetSetPassword(const StandinRequest &request);
    StandinReply versionCheck(const StandinRequest &request);

    Account *accountByName(const QString &nameOrEmail);
    Account *accountFor(const StandinRequest &request);
    bool isServiceToken(const StandinRequest &request) const;
    int activeDevices(const QString &username) const;
    QJsonObject serverRecord(const QJsonObject &fixture) const;

    QJsonObject _fixtures;
    std::vector<Account> _accounts;
    QHash<QByteArray, QString> _userTokens;
    QList<QByteArray> _serviceTokens;
    std::vector<Connection> _connections;
    qint64 _nextConnectionId = 1000;
    int _nextUserId = 500;
};
