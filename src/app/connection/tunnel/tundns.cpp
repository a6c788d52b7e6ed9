/*
 * Parses, prints and combines the per-interface DNS lists that the tunnel saves before it changes
 * the Wi-Fi and Ethernet DNS. record prints leftAlone as unchanged, absent as absent, no servers
 * as dhcp, and otherwise the comma-joined list; parse reads that text back. The other helpers look
 * entries up by interface name, always taking the first match. They also build or merge lists so
 * that an interface nothing speaks for ends up left alone.
 */
#include "tundns.h"

#include "app/core/validators.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
const QString kDhcp = QStringLiteral("dhcp");
const QString kUnchanged = QStringLiteral("unchanged");
const QString kAbsent = QStringLiteral("absent");
constexpr int kMostServers = 8;

// True when any entry names the interface, whatever its flags.
bool names(const DnsSettings &settings, const QString &interfaceName) {
    return std::any_of(settings.begin(), settings.end(),
                       [&](const InterfaceDns &known) { return known.interfaceName == interfaceName; });
}
} // namespace

DnsSettings TunDns::parse(const QString &text) {
    // Splits on newlines or "|", so the multi-line output of a read and the single-line registry
    // record go through the same code.
    static const QRegularExpression separators(QStringLiteral("[\\n|]"));
    DnsSettings settings;
    for (const QString &raw : text.split(separators, Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        const int eq = entry.indexOf(QLatin1Char('='));
        // eq <= 0 drops lines that have no "=" and lines that start with one, which would have an
        // empty name.
        if (eq <= 0)
            continue;
        InterfaceDns dns{entry.left(eq), {}};
        // Names match the interfaces list case-sensitively; for a duplicate, the first entry is
        // kept and later ones are skipped.
        if (!interfaces.contains(dns.interfaceName) || names(settings, dns.interfaceName))
            continue;
        const QString value = entry.mid(eq + 1).trimmed();
        // Keywords compare case-insensitively, so "DHCP" or "Unchanged" are accepted; dhcp leaves
        // servers empty and both flags false.
        if (value.compare(kUnchanged, Qt::CaseInsensitive) == 0) {
            dns.leftAlone = true;
        } else if (value.compare(kAbsent, Qt::CaseInsensitive) == 0) {
            dns.absent = true;
        } else if (value.compare(kDhcp, Qt::CaseInsensitive) != 0) {
            dns.servers = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString &server : dns.servers)
                server = server.trimmed();
            if (dns.servers.isEmpty() || dns.servers.size() > kMostServers ||
                !std::all_of(dns.servers.begin(), dns.servers.end(), Validators::isDottedIpv4))
                continue;
        }
        settings << dns;
    }
    return settings;
}

// leftAlone is tested before absent, so an entry with both flags set prints as unchanged.
QString TunDns::record(const DnsSettings &settings) {
    QStringList entries;
    for (const InterfaceDns &dns : settings)
        entries << dns.interfaceName + QLatin1Char('=') +
                       (dns.leftAlone ? kUnchanged
                        : dns.absent  ? kAbsent
                        : dns.servers.isEmpty() ? kDhcp
                                                : dns.servers.join(QLatin1Char(',')));
    return entries.join(QLatin1Char('|'));
}

DnsSettings TunDns::leftAlone() {
    DnsSettings settings;
    for (const QString &interfaceName : interfaces)
        settings << InterfaceDns{interfaceName, {}, true};
    return settings;
}

// New entries are appended after the existing ones in interfaces order; existing entries keep
// their order and flags.
DnsSettings TunDns::unknownLeftAlone(DnsSettings settings) {
    for (const QString &interfaceName : interfaces)
        if (!names(settings, interfaceName))
            settings << InterfaceDns{interfaceName, {}, true};
    return settings;
}

bool TunDns::isLeftAlone(const DnsSettings &settings, const QString &interfaceName) {
    return std::any_of(settings.begin(), settings.end(), [&](const InterfaceDns &dns) {
        return dns.interfaceName == interfaceName && dns.leftAlone;
    });
}

DnsSettings TunDns::completed(DnsSettings settings, const DnsSettings &fallback) {
    settings.removeIf([](const InterfaceDns &dns) { return dns.leftAlone; });
    // An interface that is not there is not changed: it comes back with its own settings.
    for (const InterfaceDns &dns : fallback)
        if (!names(settings, dns.interfaceName))
            settings << (dns.absent ? InterfaceDns{dns.interfaceName, {}, true} : dns);
    return settings;
}

// Returns the first match, which is the entry parse keeps when a name repeats.
std::optional<InterfaceDns> TunDns::entry(const DnsSettings &settings, const QString &interfaceName) {
    for (const InterfaceDns &dns : settings)
        if (dns.interfaceName == interfaceName)
            return dns;
    return std::nullopt;
}

// Absent entries count as naming, so a read that reports an interface as missing still passes.
bool TunDns::namesEveryInterface(const DnsSettings &settings) {
    return std::all_of(interfaces.begin(), interfaces.end(),
                       [&](const QString &interfaceName) { return names(settings, interfaceName); });
}

bool TunDns::isBack(const InterfaceDns &saved, const DnsSettings &read) {
    // A saved entry that is left alone asks for nothing, so it counts as back whatever the machine
    // shows.
    if (saved.leftAlone)
        return true;
    const std::optional<InterfaceDns> now = entry(read, saved.interfaceName);
    // An interface that is not there has not been put back: its settings come back with it.
    return now && !now->absent && !now->leftAlone && now->servers == saved.servers;
}
