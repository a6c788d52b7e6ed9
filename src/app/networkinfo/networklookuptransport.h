#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>

// How the network lookup reaches its services: the service's own address and location
// lookups (ApiService's getCurrentIP and getGeoIPInfo) and plain GETs to public services.
// Every call raises on a transport failure or a status outside 200..299, with a text that
// holds the status code ("429") or "timeout".
class NetworkLookupTransport {
public:
    virtual ~NetworkLookupTransport() = default;

    virtual QCoro::Task<QJsonValue> mainCurrentIp() = 0;
    virtual QCoro::Task<QJsonValue> mainGeoInfo(QString ip) = 0;
    // A fresh client per call: connect, send and receive time-outs of timeout each,
    // redirects followed, at most 2. Answers the body.
    virtual QCoro::Task<QByteArray> get(QString url, std::chrono::milliseconds timeout) = 0;
};
