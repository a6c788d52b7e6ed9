#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// The stand-in backend (build/simulated/halvo-backend) on a free loopback port for one test,
// with the control calls of its /__control endpoint. Control calls are synchronous.
class StandinBackend {
public:
    StandinBackend();
    ~StandinBackend();
    StandinBackend(const StandinBackend &) = delete;
    StandinBackend &operator=(const StandinBackend &) = delete;

    bool isRunning() const { return _port != 0; }
    quint16 port() const { return _port; }
    QString baseUrl() const;

    // The value for HALVOVPN_LOOKUP_BASE that sends every public lookup to this stand-in.
    QString lookupBase() const { return baseUrl() + QStringLiteral("/hosts"); }

    // .env text that points the client at this stand-in (backend, lookup services, the
    // service account of the fixtures); extra lines are appended.
    QByteArray envText(const QByteArray &extra = {}) const;

    // The next `times` requests for path (all, when times is -1) answer status.
    void failNext(const QString &path, int status, int times = 1);
    // The next `times` requests for path wait delayMs (real time) before their answer.
    void delayNext(const QString &path, int delayMs, int times = 1);
    // The next `times` requests for path get their answer only at release(path).
    void holdNext(const QString &path, int times = 1);
    void release(const QString &path);
    // The next `times` requests for path answer body as-is, declared as JSON.
    void answerRaw(const QString &path, const QByteArray &body, int status = 200, int times = 1);
    void setSwitch(const QJsonObject &rule);
    // The next `times` requests for path get the stand-in's bad answer of that shape
    // (standins/backend/badanswers.h); count sizes the list shapes.
    void answerBadly(const QString &path, const QString &shape, int times = 1, int count = 0);
    void reset();
    // Ends the account's connections; returns how many there were.
    int endConnections(const QString &username);
    // Builds below code get "update_required" from the version check.
    void setMinimumVersionCode(int code);

    // Requests the stand-in received, oldest first; optionally only those for path.
    QJsonArray requests(const QString &path = {}) const;

    // The fixture file the stand-in was started with (accounts, passwords, reset codes).
    static QJsonObject fixtures();
    static QJsonObject user(const QString &username);
    static QString password(const QString &username);

private:
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const;

    QProcess _process;
    quint16 _port = 0;
};
