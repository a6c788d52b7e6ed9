#include "deviceidservice.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "securestore.h"
#include "storageservice.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QUuid>

DeviceIdService &DeviceIdService::instance() {
    static DeviceIdService service;
    return service;
}

DeviceIdService::DeviceIdService() : _secureStorage(std::make_shared<SecureStore>()) {}
DeviceIdService::~DeviceIdService() = default;

// QCoro 0.8 moves from a non-const lvalue given to co_return, so members are returned as
// copies.
QCoro::Task<QString> DeviceIdService::getOrCreateDeviceId() {
    if (_deviceId)
        co_return QString(*_deviceId);
    QPointer self(this);
    if (_loading) {
        // Another call is reading or creating the identifier: share its outcome.
        auto settled = qCoro(this, &DeviceIdService::loadSettled);
        const QString error = co_await std::move(settled);
        if (!self)
            throw AppError(QStringLiteral("Device identity is gone"));
        if (!_deviceId)
            throw AppError(error);
        co_return QString(*_deviceId);
    }

    _loading = true;
    QString error;
    try {
        // Read and create in one step of the store, so two processes or two services over
        // the same store cannot each make their own identifier.
        const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto secure = _secureStorage;
        std::function<std::pair<QString, bool>(SecureEntries &)> edit = [fresh](SecureEntries &entries) {
            const QString key = QString::fromLatin1(StorageKeys::deviceId);
            if (const auto stored = entries.get(key))
                return std::pair(*stored, false);
            entries.set(key, fresh);
            return std::pair(fresh, true);
        };
        auto task = secure->transact<std::pair<QString, bool>>(std::move(edit));
        // No structured binding here: GCC 12 loses it across the suspension.
        const std::pair<QString, bool> outcome = co_await std::move(task);
        Logger::instance().addSecret(outcome.first);
        logLine(outcome.second ? QStringLiteral("✅ [DeviceID] Generated new device ID")
                               : QStringLiteral("✅ [DeviceID] Loaded existing device ID"));
        if (self)
            _deviceId = outcome.first;
    } catch (const std::exception &failure) {
        error = StoreThread::failureMessage(failure);
    }
    if (!self)
        throw AppError(QStringLiteral("Device identity is gone"));
    _loading = false;
    emit loadSettled(error);
    if (!_deviceId)
        throw AppError(error);
    co_return QString(*_deviceId);
}

QCoro::Task<QString> DeviceIdService::getDeviceName() { co_return QStringLiteral("Windows PC"); }
