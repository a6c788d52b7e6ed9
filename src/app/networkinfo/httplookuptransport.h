#pragma once

#include "networklookuptransport.h"

#include <memory>

class ApiService;

// The network lookup's requests: the service's own lookups through an ApiService of the
// lookup's own (built at the first use, as it needs the registered StorageService), and the
// public services with a fresh HttpClient for every request, with no base address, header
// steps or retries, so a failure reaches the lookup at once.
class HttpLookupTransport : public NetworkLookupTransport {
public:
    HttpLookupTransport();
    ~HttpLookupTransport() override;

    QCoro::Task<QJsonValue> mainCurrentIp() override;
    QCoro::Task<QJsonValue> mainGeoInfo(QString ip) override;
    QCoro::Task<QByteArray> get(QString url, std::chrono::milliseconds timeout) override;

private:
    ApiService &api();

    std::unique_ptr<ApiService> _api;
};
