#pragma once

#include "app/core/registrable.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ApiService;
class DeviceIdService;
class Timer;

// The backend's view of this client's VPN connection: registers each connection (the
// backend enforces the account's device limit), keeps the session token it hands out, sends
// a heartbeat every 30 s, brings the tunnel down when the backend reports the connection
// ended elsewhere, and ends the backend session on disconnect. Also lists the account's
// active connections, reads its device limit and ends another device's connection.
//
// Each opened session gets a tag; a heartbeat answer is applied only while the session it
// was sent for is still the current one, so a late answer for an ended or replaced session
// (a late "connection_not_found" above all) changes nothing.
class ConnectionTrackingService : public Registrable {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY durationSecondsChanged)
    Q_PROPERTY(QString lastHeartbeat READ lastHeartbeat NOTIFY lastHeartbeatChanged)

public:
    static constexpr int kHeartbeatIntervalMs = 30000;
    static constexpr int kSettleDelayMs = 1000;
    // The most entries a list of active connections keeps; the rest of a longer answer is dropped.
    static constexpr int kMaxConnections = 500;

    // The full disconnect road of the tunnel, given by whoever registers the service (start-up
    // passes the registered VpnController's); without it a remote disconnect is only logged.
    using ForcedDisconnect = std::function<QCoro::Task<>()>;

    // Finds the registered ApiService (throws AppError when there is none). deviceIds
    // defaults to the DeviceIdService singleton.
    explicit ConnectionTrackingService(DeviceIdService *deviceIds = nullptr, QObject *parent = nullptr);
    ~ConnectionTrackingService() override;

    void onInit() override;
    void onClose() override;

    void setForcedDisconnect(ForcedDisconnect disconnect) { _forcedDisconnect = std::move(disconnect); }

    const std::optional<QString> &sessionToken() const { return _sessionToken; }
    const std::optional<qint64> &connectionId() const { return _connectionId; }
    bool isActive() const { return _isActive; }
    int durationSeconds() const { return _durationSeconds; }
    QString lastHeartbeat() const { return _lastHeartbeat; }
    bool hasActiveSession() const { return _sessionToken.has_value() && _isActive; }
    bool isHeartbeatRunning() const;

    // Empty city, country or address count as not given.
    QCoro::Task<bool> registerConnection(QString city, QString country, QString realIp, qint64 serverId,
                                         QString serverName);
    QCoro::Task<bool> disconnect();
    // The connection a registration under way is for has ended (the connection's tear-down
    // calls this before disconnect): a registration still settling sends nothing, and a
    // session the backend opens for it is ended at once, with no heartbeat.
    void abandonRegistrations();
    QCoro::Task<QJsonArray> getActiveConnections();
    QCoro::Task<std::optional<QJsonObject>> getDeviceLimitInfo();
    // A failed request is raised to the caller.
    QCoro::Task<bool> disconnectOtherDevice(qint64 connectionId);

    void startHeartbeat();
    void stopHeartbeat();
    QCoro::Task<> sendHeartbeat();

signals:
    void isActiveChanged();
    void durationSecondsChanged();
    void lastHeartbeatChanged();

private:
    void openSession(std::optional<QString> token, std::optional<qint64> connectionId);
    void clearConnectionState();
    void setActive(bool active);
    void setDuration(int seconds);
    void setLastHeartbeat(const QString &when);
    QCoro::Task<> forceDisconnect();
    QCoro::Task<> endAbandonedSession(QString token);

    QPointer<ApiService> _api;
    DeviceIdService *_deviceIds;
    std::optional<QString> _sessionToken;
    std::optional<qint64> _connectionId;
    std::optional<QString> _deviceId;
    Timer *_heartbeatTimer = nullptr;
    bool _isActive = false;
    int _durationSeconds = 0;
    QString _lastHeartbeat;
    quint64 _sessionTag = 0;
    quint64 _registrationGeneration = 0;
    ForcedDisconnect _forcedDisconnect;
};
