#pragma once

#include "countrygeocoder.h"

#include <memory>

class HttpClient;

// Country coordinates from a Nominatim-compatible search service, at the address of the
// NOMINATIM lookup setting. Connect, send and receive time-outs of 5 s each.
class NominatimGeocoder : public CountryGeocoder {
public:
    NominatimGeocoder();
    ~NominatimGeocoder() override;

    QCoro::Task<std::optional<GeoPoint>> coordinates(QString country) override;

private:
    std::unique_ptr<HttpClient> _client;
};
