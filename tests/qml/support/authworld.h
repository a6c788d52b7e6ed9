#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class AuthController;
class StandinBackend;
class StorageFixture;
class StorageService;

// QML singleton AuthWorld (HalvoVPN.Testing): the account screens on the real account
// controller against the stand-in backend, with fresh stores for each test and no connection.
class AuthWorld : public QObject {
    Q_OBJECT

public:
    static AuthWorld *instance();

    // After Harness.reset(): fresh stores, a configuration that points at the stand-in (started
    // once per run, its switches and request record cleared), and a registered StorageService
    // and AuthController.
    Q_INVOKABLE void start();
    // Waits in real time, without moving the clock, until no request is on the wire and the
    // stores are quiet.
    Q_INVOKABLE void settle();

    Q_INVOKABLE int requestCount(const QString &path) const;
    // The JSON body of the last request for path, as sent.
    Q_INVOKABLE QString lastRequestBody(const QString &path) const;
    // The next `times` requests for path answer status (the stand-in's failure body).
    Q_INVOKABLE void failNext(const QString &path, int status, int times = 1);
    Q_INVOKABLE QString password(const QString &username) const;
    Q_INVOKABLE QString resetCode(const QString &username) const;
    Q_INVOKABLE bool signedIn() const;
    Q_INVOKABLE bool isResetControllerRegistered() const;

private:
    AuthWorld();
    ~AuthWorld() override;
    void clear();

    std::unique_ptr<StandinBackend> _backend;
    std::unique_ptr<StorageFixture> _folders;
    QPointer<StorageService> _storage;
    QPointer<AuthController> _auth;
};
