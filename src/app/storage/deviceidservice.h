#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class SecureStore;

// The stable identity of this installation: a random UUID v4 created once and kept in the
// secure store, and a fixed device name. A singleton outside the service locator.
class DeviceIdService : public QObject {
    Q_OBJECT
public:
    static DeviceIdService &instance();

    // A fresh service over the secure store at its usual place (a restart, in tests).
    DeviceIdService();
    ~DeviceIdService() override;

    // Calls that overlap share the first call's result; a store failure reaches every
    // waiting caller as AppError and the next call tries again.
    QCoro::Task<QString> getOrCreateDeviceId();
    QCoro::Task<QString> getDeviceName();

signals:
    void loadSettled(const QString &error);

private:
    std::shared_ptr<SecureStore> _secureStorage;
    std::optional<QString> _deviceId;
    bool _loading = false;
};
