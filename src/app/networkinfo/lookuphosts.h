#pragma once

#include <QString>

// The addresses of the public services the client asks for its public address, its
// location and country coordinates. Each is a setting: the default below. A build for the
// stand-ins (StandinOverrides) also takes the environment variable HALVOVPN_LOOKUP_<KEY> (a
// full base address), or, when HALVOVPN_LOOKUP_BASE is set, that base followed by "/" and
// the key in lower case, to send every lookup to one local server; a shipped build does not.
namespace LookupHosts {

enum class Host {
    IpifyPrimary,   // IP echo, "?format=json"
    IpifySecondary, // second host of the same echo provider
    IcanHazIp,      // plain IP echo at its root
    HttpBin,        // IP echo at "/ip" ("origin")
    IfConfig,       // IP echo at "/ip"
    IpApi,          // location provider A: "/json/<ip>", echo at "/json/"
    IpInfo,         // location provider B: "/<ip>/json", echo at "/ip"
    GeoPlugin,      // location provider C: "/json.gp?ip=<ip>"
    IpApiCo,        // location provider D: "/<ip>/json/", echo at "/ip/"
    Nominatim,      // country name to coordinates
};

// The setting's key: "IPIFY", "IPIFY_SECONDARY", ... ("HALVOVPN_LOOKUP_" + key overrides it).
QString key(Host host);
QString defaultUrl(Host host);
// The base address in use, without a trailing "/".
QString url(Host host);

} // namespace LookupHosts
