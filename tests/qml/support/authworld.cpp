/*
 * Builds a fresh set of account services for each test against one StandinBackend that lives for
 * the whole run. clear() tears down what the last start() registered. start() then resets the
 * backend's switches and request record, makes new storage folders, loads AppConstants from the
 * backend's env text, and registers a StorageService and an AuthController in the ServiceLocator.
 * The query and switch methods use _backend directly, so start() must run before them.
 */
#include "authworld.h"

#include "app/account/authcontroller.h"
#include "app/account/passwordresetcontroller.h"
#include "app/core/servicelocator.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "qmltestsetup.h"
#include "support/clientfixture.h"

#include <QJsonArray>
#include <QCoreApplication>
#include <QQmlEngine>

AuthWorld *AuthWorld::instance() {
    // The lambda runs only on the first call. The post routine runs at application teardown, after
    // `world` is set, so calling instance() there reaches the same object.
    static AuthWorld *world = [] {
        auto *created = new AuthWorld;
        // The stand-in is a child process: it must end with the run.
        qAddPostRoutine([] { instance()->_backend.reset(); });
        return created;
    }();
    return world;
}

AuthWorld::AuthWorld() = default;

AuthWorld::~AuthWorld() = default;

void AuthWorld::clear() {
    // Letting in-flight requests and store work finish first keeps them from landing on objects
    // that are about to be deleted.
    settle();
    ServiceLocator::instance().reset();
    // If the locator reset already destroyed the controller, the QPointer is null and this delete
    // does nothing.
    delete _auth.data();
    if (_storage) {
        // Pending writes are flushed while the folders still exist; the folders are dropped only
        // after the storage is gone.
        awaitTask(_storage->flush());
        delete _storage.data();
    }
    _folders.reset();
}

void AuthWorld::start() {
    clear();
    // Created on the first start only; later starts reuse the same process and just reset it.
    if (!_backend)
        _backend = std::make_unique<StandinBackend>();
    _backend->reset();
    _folders = std::make_unique<StorageFixture>();
    // Loaded before either service is constructed, so both are built under the backend's
    // configuration.
    AppConstants::loadFromText(_backend->envText());
    auto *storage = new StorageService;
    awaitTask(storage->init());
    _storage = ServiceLocator::instance().put<StorageService>(storage);
    auto *auth = new AuthController;
    // Both checks answer false and the coroutine completes at once, so the controller never sees a
    // VPN connection.
    auth->setConnectionHooks({[] { return false; }, [] { return false; }, []() -> QCoro::Task<> { co_return; }});
    _auth = ServiceLocator::instance().put<AuthController>(auth);
    settle();
}

void AuthWorld::settle() { ClientFixture::settle(); }

int AuthWorld::requestCount(const QString &path) const { return int(_backend->requests(path).size()); }

QString AuthWorld::lastRequestBody(const QString &path) const {
    const QJsonArray requests = _backend->requests(path);
    // Returns an empty string when no request for path was recorded.
    return requests.isEmpty() ? QString() : requests.last().toObject().value("body").toString();
}

void AuthWorld::failNext(const QString &path, int status, int times) { _backend->failNext(path, status, times); }

QString AuthWorld::password(const QString &username) const { return StandinBackend::password(username); }

QString AuthWorld::resetCode(const QString &username) const {
    return StandinBackend::user(username).value("reset_code").toString();
}

// False before start() and after the controller has been deleted, because _auth is a QPointer.
bool AuthWorld::signedIn() const { return _auth && _auth->isLoggedIn(); }

bool AuthWorld::isResetControllerRegistered() const {
    return ServiceLocator::instance().isRegistered<PasswordResetController>();
}

HALVO_QML_TEST_SETUP(registerAuthWorld) {
    qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "AuthWorld", AuthWorld::instance());
}
