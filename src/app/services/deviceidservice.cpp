#include "deviceidservice.h"

#include <QUuid>

// Placeholder so that callers can build against the interface; the store follows.
DeviceIdService &DeviceIdService::instance() {
    static DeviceIdService service;
    return service;
}

DeviceIdService::DeviceIdService() = default;
DeviceIdService::~DeviceIdService() = default;

QCoro::Task<QString> DeviceIdService::getOrCreateDeviceId() {
    if (!_deviceId)
        _deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_return *_deviceId;
}

QCoro::Task<QString> DeviceIdService::getDeviceName() { co_return QStringLiteral("Windows PC"); }
