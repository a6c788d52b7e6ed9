#pragma once

#include "app/controllers/networklookuptransport.h"

// The network lookup's requests over HttpClient: a fresh client for every request, with
// no base address, header steps or retries, so a failure reaches the lookup at once.
class HttpLookupTransport : public NetworkLookupTransport {
public:
    // GET IPIFY_URL + "?format=json", with the "ip_detection" time-outs.
    QCoro::Task<QJsonValue> mainCurrentIp() override;
    // GET GEOIP_URL + "/" + ip + "/json/", with the "geo_location" time-outs.
    QCoro::Task<QJsonValue> mainGeoInfo(QString ip) override;
    QCoro::Task<QByteArray> get(QString url, std::chrono::milliseconds timeout) override;

private:
    static QCoro::Task<QByteArray> fetch(QString url, std::chrono::milliseconds timeout, int maxRedirects);
};
