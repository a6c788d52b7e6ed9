#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QVariantList>
#include <optional>

class ConnectionTrackingService;

// The device card's state: the account's device limit and active connections, and ending
// another device's connection after the user confirmed it. Once closed (the card is gone)
// a load or disconnect that is still running changes nothing and shows nothing.
class DeviceManagement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(int maxDevices READ maxDevices NOTIFY devicesChanged)
    Q_PROPERTY(QString limitLine READ limitLine NOTIFY devicesChanged)
    Q_PROPERTY(bool isAtLimit READ isAtLimit NOTIFY devicesChanged)
    Q_PROPERTY(int refreshCounter READ refreshCounter WRITE setRefreshCounter NOTIFY refreshCounterChanged)
    Q_PROPERTY(bool isDisconnecting READ isDisconnecting NOTIFY isDisconnectingChanged)

public:
    // tracking defaults to the registered ConnectionTrackingService (none: every load fails).
    explicit DeviceManagement(ConnectionTrackingService *tracking = nullptr, QObject *parent = nullptr);

    bool isLoading() const { return _isLoading; }
    QVariantList devices() const { return _devices; }
    int maxDevices() const { return _maxDevices; }
    QString limitLine() const;
    bool isAtLimit() const;
    int refreshCounter() const { return _refreshCounter; }
    // Every change of the profile's counter reloads.
    void setRefreshCounter(int counter);
    bool isDisconnecting() const { return _isDisconnecting; }

    QCoro::Task<> loadDeviceData();
    // Asks for the confirmation (confirmationRequested); a row without an integer id does nothing.
    Q_INVOKABLE void disconnectDevice(const QVariant &connectionId, const QString &deviceName);
    // The answer of the confirmation: only a yes sends the request.
    Q_INVOKABLE void answerConfirmation(bool disconnect);
    QCoro::Task<> disconnectConfirmed(qint64 connectionId, QString deviceName);

    Q_INVOKABLE void load();
    // The card is gone: stop following the counter and drop whatever still runs.
    Q_INVOKABLE void close();
    bool isClosed() const { return _closed; }

signals:
    void isLoadingChanged();
    void devicesChanged();
    void refreshCounterChanged();
    void isDisconnectingChanged();
    void confirmationRequested(const QString &title, const QString &text);

private:
    void setIsLoading(bool loading);
    void setIsDisconnecting(bool disconnecting);

    QPointer<ConnectionTrackingService> _tracking;
    bool _isLoading = true;
    QVariantList _devices;
    int _maxDevices = 1;
    int _refreshCounter = 0;
    bool _isDisconnecting = false;
    bool _closed = false;
    struct Pending {
        qint64 id;
        QString name;
    };
    std::optional<Pending> _pending;
};
