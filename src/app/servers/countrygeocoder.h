#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// Country name to coordinates. Never raises: every failure is logged and gives none.
class CountryGeocoder {
public:
    virtual ~CountryGeocoder() = default;
    virtual QCoro::Task<std::optional<GeoPoint>> coordinates(QString country) = 0;
};
