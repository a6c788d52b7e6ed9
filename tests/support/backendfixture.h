#pragma once

#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/storage/deviceidservice.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "networktesting.h"
#include "standinbackend.h"
#include "storagefixture.h"

#include <QJsonDocument>

// One test's world for the backend services: a manual clock, stores in a temporary folder,
// a registered StorageService, a fresh device identity, the stand-in backend on loopback and
// a configuration that points at it.
class BackendFixture {
public:
    explicit BackendFixture(const QByteArray &extraEnv = {}) {
        Logger::instance().setConsoleEnabled(false);
        Clock::setCurrent(&clock);
        AppConstants::loadFromText(backend.envText(extraEnv));
        storage = new StorageService;
        awaitTask(storage->init());
        ServiceLocator::instance().put<StorageService>(storage);
        deviceIds = std::make_unique<DeviceIdService>();
    }

    ~BackendFixture() {
        ServiceLocator::instance().reset();
        deviceIds.reset();
        delete storage;
        Clock::setCurrent(nullptr);
        AppConstants::resetForTests();
    }

    // Signs the account in on the stand-in and stores its token as sign-in does.
    QString signIn(const QString &username) {
        const QString token = loginToken(username, StandinBackend::password(username));
        awaitTask(storage->writeSecure(QString::fromLatin1(StorageKeys::authToken), token));
        return token;
    }

    // Logs the service account in and stores its token as the service session does.
    QString storeServiceToken() {
        const QJsonObject service = StandinBackend::fixtures().value("service_account").toObject();
        const QString token = loginToken(service.value("username").toString(), service.value("password").toString());
        awaitTask(storage->writeAdminToken(token));
        return token;
    }

    // The waits asked of the clock, without the requests' own time-outs.
    std::vector<qint64> waits() const {
        const qint64 timeout = AppConstants::getTimeoutDuration().count();
        std::vector<qint64> result;
        for (qint64 delay : clock.requestedDelays())
            if (delay != timeout)
                result.push_back(delay);
        return result;
    }

    ManualClock clock;
    StorageFixture folders;
    StandinBackend backend;
    StorageService *storage = nullptr;
    std::unique_ptr<DeviceIdService> deviceIds;

private:
    QString loginToken(const QString &username, const QString &password) {
        HttpClient client({backend.baseUrl()});
        OrderedJson body = OrderedJson::object();
        body.set(QStringLiteral("username"), username);
        body.set(QStringLiteral("password"), password);
        const HttpResponse answer = awaitNetworkTask(client.post(QStringLiteral("/custom/v1/login"), body), clock);
        const QString token = answer.body.toObject().value("token").toString();
        Logger::instance().addSecret(token);
        backend.reset();
        clock.clearRequestedDelays();
        return token;
    }
};
