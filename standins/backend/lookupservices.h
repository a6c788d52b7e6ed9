#pragma once

#include "standinhttp.h"

#include <QJsonObject>
#include <optional>

// The public-address, geolocation and geocoding services the client asks, all on the
// stand-in's own port:
//   /ipify                      the configured address service ("?format=json" gives {"ip"})
//   /geoip/<ip>/json/           the configured location service
//   /hosts/<name>/...           any public echo, location or geocoding host (the client's
//                               HALVOVPN_LOOKUP_BASE=<stand-in>/hosts gives each host its own
//                               name); the request forms decide the answer: "/", "/ip", "/ip/",
//                               "/json/" (echo; "httpbin" answers "/ip" with {"origin"}),
//                               "/json/<ip>", "/<ip>/json", "/<ip>/json/", "/json.gp?ip=<ip>"
//                               (locations), "/search?q=<country>" (geocoding)
//   /geocode/search?q=<country> the geocoder (Nominatim answer shape)
class LookupServices {
public:
    explicit LookupServices(const QJsonObject &network);

    std::optional<StandinReply> handle(const StandinRequest &request) const;

    // Control: the address the services report from now on, and its location.
    void setPublicAddress(const QString &ip, const QJsonObject &location);

private:
    StandinReply echo(const StandinRequest &request, bool json) const;
    StandinReply location(const QString &ip, bool withStatus) const;
    StandinReply geoplugin(const QString &ip) const;
    StandinReply geocode(const StandinRequest &request) const;
    StandinReply host(const StandinRequest &request, const QString &name, const QString &rest) const;

    QString _publicIp;
    QJsonObject _locations;
    QJsonObject _countries;
};
