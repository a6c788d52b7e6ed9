/*
 * Maps each lookup host to its setting key and its default base address. It then resolves the
 * address in use from a per-host override, a shared base or the default.
 */
#include "lookuphosts.h"

#include "platform/standinoverrides.h"

#include <QtGlobal>

namespace LookupHosts {

QString key(Host host) {
    switch (host) {
    case Host::IpifyPrimary: return QStringLiteral("IPIFY");
    case Host::IpifySecondary: return QStringLiteral("IPIFY_SECONDARY");
    case Host::IcanHazIp: return QStringLiteral("ICANHAZIP");
    case Host::HttpBin: return QStringLiteral("HTTPBIN");
    case Host::IfConfig: return QStringLiteral("IFCONFIG");
    case Host::IpApi: return QStringLiteral("IP_API");
    case Host::IpInfo: return QStringLiteral("IPINFO");
    case Host::GeoPlugin: return QStringLiteral("GEOPLUGIN");
    case Host::IpApiCo: return QStringLiteral("IPAPI_CO");
    case Host::Nominatim: return QStringLiteral("NOMINATIM");
    }
    // Reached only for values outside the listed cases.
    return {};
}

QString defaultUrl(Host host) {
    switch (host) {
    case Host::IpifyPrimary: return QStringLiteral("https://api.ipify.org");
    case Host::IpifySecondary: return QStringLiteral("https://api4.ipify.org");
    case Host::IcanHazIp: return QStringLiteral("https://ipv4.icanhazip.com");
    case Host::HttpBin: return QStringLiteral("https://httpbin.org");
    case Host::IfConfig: return QStringLiteral("https://ifconfig.me");
    case Host::IpApi: return QStringLiteral("http://ip-api.com");
    case Host::IpInfo: return QStringLiteral("https://ipinfo.io");
    case Host::GeoPlugin: return QStringLiteral("http://www.geoplugin.net");
    case Host::IpApiCo: return QStringLiteral("https://ipapi.co");
    case Host::Nominatim: return QStringLiteral("https://nominatim.openstreetmap.org");
    }
    return {};
}

QString url(Host host) {
    const QByteArray name = (QStringLiteral("HALVOVPN_LOOKUP_") + key(host)).toLatin1();
    // A per-host override wins, and an empty value counts as unset.
    QString value = QString::fromLocal8Bit(StandinOverrides::value(name.constData()));
    if (value.isEmpty()) {
        const QString base = QString::fromLocal8Bit(StandinOverrides::value("HALVOVPN_LOOKUP_BASE"));
        // With a shared base B, IpApiCo resolves to B followed by "/ipapi_co". With neither
        // setting present, the default address is used.
        value = base.isEmpty() ? defaultUrl(host) : base + QLatin1Char('/') + key(host).toLower();
    }
    // All trailing slashes are removed, so callers can append paths that start with "/" without
    // doubling it. An address ending in "//" loses both.
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace LookupHosts
