#pragma once

#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/backend/adminservice.h"
#include "app/backend/apiservice.h"
#include "app/storage/storethread.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "support/networktesting.h"
#include "support/recordingviews.h"
#include "support/standinbackend.h"
#include "support/storagefixture.h"

#include <QCoreApplication>
#include <functional>

// The client's services against the stand-in backend for one test: fresh stores, a manual
// clock, recorded views, and a registered StorageService and ApiService. Objects the test
// registers on top are removed (closed) with the fixture.
class ClientFixture {
public:
    explicit ClientFixture(const QByteArray &extraEnv = {}) {
        Logger::instance().setConsoleEnabled(qEnvironmentVariableIsSet("HALVO_TEST_CONSOLE"));
        Clock::setCurrent(&clock);
        qputenv("HALVOVPN_LOOKUP_NOMINATIM", (backend.baseUrl() + QStringLiteral("/geocode")).toUtf8());
        AppConstants::resetForTests();
        AppConstants::loadFromText(backend.envText(extraEnv));
        ServiceLocator::instance().reset();
        auto *store = new StorageService;
        awaitTask(store->init());
        storage = ServiceLocator::instance().put<StorageService>(store);
        api = ServiceLocator::instance().put<ApiService>(new ApiService);
    }

    ~ClientFixture() {
        // Requests still on the wire would finish against this fixture's clock after it is gone.
        // So would store jobs and the steps that follow them: let both run dry.
        settle();
        // The service session is registered by the server list itself.
        if (auto *admin = ServiceLocator::instance().tryFind<AdminService>())
            owned.append(admin);
        ServiceLocator::instance().reset();
        for (const QPointer<Registrable> &object : owned)
            if (object) {
                object->onClose();
                delete object.data();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete api;
        awaitTask(storage->flush());
        delete storage;
        Clock::setCurrent(nullptr);
        AppConstants::resetForTests();
        qunsetenv("HALVOVPN_LOOKUP_NOMINATIM");
    }

    // Registers object (running its onInit); the fixture closes and deletes it at the end.
    template <class T> T *put(T *object) {
        owned.append(object);
        return ServiceLocator::instance().put<T>(object);
    }
    // Lets virtual time run for duration in small steps, giving the wire and the store thread
    // real time between the steps.
    void run(milliseconds duration, milliseconds step = milliseconds(100)) {
        for (qint64 left = duration.count(); left > 0; left -= step.count()) {
            settle();
            clock.advance(std::min(step, milliseconds(left)));
        }
        settle();
    }
    // Lets virtual time run in small steps until done holds; false when it still does not
    // after limit.
    bool runUntil(const std::function<bool()> &done, milliseconds limit = milliseconds(60000),
                  milliseconds step = milliseconds(100)) {
        for (qint64 passed = 0; passed < limit.count(); passed += step.count()) {
            settle();
            if (done())
                return true;
            clock.advance(step);
        }
        settle();
        return done();
    }
    // Waits (in real time, without moving the clock) until nothing is in flight.
    static void settle() {
        QElapsedTimer real;
        real.start();
        for (int quiet = 0; quiet < 3 && real.elapsed() < kHangLimitMs;) {
            if (!nothingInFlight()) {
                quiet = 0;
                QTest::qWait(2);
                continue;
            }
            ManualClock::settle();
            ++quiet;
        }
    }
    template <class T> T await(QCoro::Task<T> task) { return awaitNetworkTask(std::move(task), clock); }
    void await(QCoro::Task<> task) { awaitNetworkTask(std::move(task), clock); }

    StandinBackend backend;
    StorageFixture folders;
    ManualClock clock;
    RecordingViews views;
    LogCapture log;
    StorageService *storage = nullptr;
    ApiService *api = nullptr;
    QList<QPointer<Registrable>> owned;
};
