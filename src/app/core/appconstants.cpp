/*
 * Loads a .env-style configuration into one process-wide store and serves typed settings from it.
 * load checks the file and hands its bytes to loadFromText, which clears the store, parses
 * KEY=VALUE lines and marks the store loaded. Every getter goes through requireLoaded and throws
 * AppError before a load. Text, flag and interval values are cached per key on first read, so only
 * a new loadFromText makes them change; the admin credentials are read from the parsed values each
 * time.
 */
#include "appconstants.h"

#include "apperror.h"
#include "logger.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <limits>
#include <optional>

using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// loaded gates every getter and values holds the parsed pairs; resetForTests empties the caches
// along with everything else.
struct Loaded {
    bool loaded = false;
    QHash<QString, QString> values;
    // Members other than the credentials are taken once and kept for the run.
    QHash<QString, QString> textCache;
    QHash<QString, int> intCache;
    QHash<QString, bool> flagCache;
};

Loaded &config() {
    // A function-local static, so there is one store per process, built on first use.
    static Loaded loaded;
    return loaded;
}

// Strips one matching pair of quotes: "abc" gives abc, a value opening with a single quote and
// closing with a double quote stays as it is, and a single quote character on its own is returned
// unchanged.
QString unquoted(QString value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// KEY=VALUE lines; blank lines and "#" comments are skipped. A CRLF file reads the same
// as an LF one: the trailing "\r" is whitespace and goes with the trim.
QHash<QString, QString> parse(const QByteArray &text) {
    QHash<QString, QString> values;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // An eq of -1 (no equals sign) or 0 (empty key) skips the line; a repeated key keeps its
        // last value, because insert replaces.
        if (eq <= 0)
            continue;
        // Only the first equals sign splits, so A=b=c gives A mapped to b=c.
        values.insert(line.left(eq).trimmed(), unquoted(line.mid(eq + 1).trimmed()));
    }
    return values;
}

const Loaded &requireLoaded() {
    if (!config().loaded)
        throw AppError(QStringLiteral("NotInitializedError: the .env configuration has not been loaded"));
    return config();
}

QString raw(const QString &key) { return requireLoaded().values.value(key); }

QString text(const QString &key) {
    requireLoaded();
    auto &cache = config().textCache;
    // A missing key caches an empty string, and later reads return that empty string.
    if (!cache.contains(key))
        cache.insert(key, raw(key));
    return cache.value(key);
}

bool flag(const QString &key) {
    requireLoaded();
    auto &cache = config().flagCache;
    if (!cache.contains(key))
        cache.insert(key, raw(key) == QLatin1String("true"));
    return cache.value(key);
}

// An interval feeds a periodic timer that counts milliseconds in 32 bits: 0 or less would
// fire without pause and a larger value would overflow, so both are clamped and logged.
int interval(const QString &key, int fallback, qint64 unitMs) {
    requireLoaded();
    auto &cache = config().intCache;
    // A cached value was already clamped, so it is returned as it is.
    if (cache.contains(key))
        return cache.value(key);
    bool ok = false;
    const qint64 parsed = raw(key).toLongLong(&ok);
    // A missing or unparsable value falls back to the default before clamping.
    qint64 value = ok ? parsed : fallback;
    // Example: for hours (3,600,000 ms) the maximum is 2147483647 / 3600000 = 596; for minutes
    // (60,000 ms) it is 35791.
    const qint64 maximum = std::numeric_limits<qint32>::max() / unitMs;
    if (value < 1 || value > maximum) {
        // Example: 0 becomes 1, and 1000 hours becomes 596.
        const qint64 clamped = std::clamp<qint64>(value, 1, maximum);
        logLine(QStringLiteral("⚠️ [CONFIG] %1=%2 is outside 1..%3, using %4")
                    .arg(key).arg(value).arg(maximum).arg(clamped));
        value = clamped;
    }
    // After clamping, the value fits in an int, so the cast cannot overflow.
    cache.insert(key, int(value));
    return int(value);
}

constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kMinuteMs = 60 * 1000;

} // namespace

void AppConstants::load(const QString &envFilePath) {
    QFile file(envFilePath);
    if (!file.exists())
        throw AppError(QStringLiteral("Configuration file not found: %1").arg(envFilePath));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Configuration file cannot be read: %1").arg(envFilePath));
    const QByteArray content = file.readAll();
    // A file that holds only whitespace counts as empty.
    if (content.trimmed().isEmpty())
        throw AppError(QStringLiteral("Configuration file is empty: %1").arg(envFilePath));
    loadFromText(content);
}

void AppConstants::loadFromText(const QByteArray &text) {
    // Clearing the values, caches and loaded flag first means a reload never mixes cached values
    // from the old text with the new one.
    resetForTests();
    config().values = parse(text);
    config().loaded = true;
    // The log states only whether ADMIN_PASSWORD is set, never its value.
    logLine(QStringLiteral("✅ [CONFIG] Configuration loaded (%1 keys, admin password %2)")
                .arg(config().values.size())
                .arg(config().values.value(QStringLiteral("ADMIN_PASSWORD")).isEmpty() ? QStringLiteral("not set")
                                                                                       : QStringLiteral("set")));
}

bool AppConstants::isLoaded() { return config().loaded; }

void AppConstants::resetForTests() { config() = Loaded{}; }

QString AppConstants::supportEmail() {
    const QString value = text(QStringLiteral("SUPPORT_EMAIL")).trimmed();
    // A blank or whitespace-only SUPPORT_EMAIL falls back to kDefaultSupportEmail; the trim runs
    // on each call over the cached text.
    return value.isEmpty() ? kDefaultSupportEmail : value;
}

QString AppConstants::baseUrl() { return text(QStringLiteral("BASE_URL")); }
// The credentials skip the text cache and are read from the parsed values on every call.
QString AppConstants::adminUsername() { return raw(QStringLiteral("ADMIN_USERNAME")); }
QString AppConstants::adminPassword() { return raw(QStringLiteral("ADMIN_PASSWORD")); }
// Defaults to 20 hours, clamped to 1..596.
int AppConstants::adminTokenRefreshHours() { return interval(QStringLiteral("ADMIN_TOKEN_REFRESH_HOURS"), 20, kHourMs); }
int AppConstants::serverFetchIntervalMinutes() {
    // Defaults to 30 minutes, clamped to 1..35791.
    return interval(QStringLiteral("SERVER_FETCH_INTERVAL_MINUTES"), 30, kMinuteMs);
}
QString AppConstants::ipifyUrl() { return text(QStringLiteral("IPIFY_URL")); }
QString AppConstants::geoipUrl() { return text(QStringLiteral("GEOIP_URL")); }
bool AppConstants::enableCoinSystem() { return flag(QStringLiteral("ENABLE_COIN_SYSTEM")); }
bool AppConstants::enableAdsBasedVpnAccess() { return flag(QStringLiteral("ENABLE_ADS_BASED_VPN_ACCESS")); }
bool AppConstants::enableFreeVpnSessions() { return flag(QStringLiteral("ENABLE_FREE_VPN_SESSIONS")); }
bool AppConstants::enableRewardedAds() { return flag(QStringLiteral("ENABLE_REWARDED_ADS")); }

milliseconds AppConstants::getAdaptiveTimeout(const QString &kind) {
    static const QHash<QString, seconds> table = {
        {QStringLiteral("admin_login"), seconds(12)}, {QStringLiteral("server_fetch"), seconds(10)},
        {QStringLiteral("ip_detection"), seconds(18)}, {QStringLiteral("geo_location"), seconds(5)},
        {QStringLiteral("quality_test"), seconds(5)},
    };
    // The kind is lowercased, so the lookup ignores case: "IP_Detection" gives 18 s. An unknown
    // kind, "default" among them, gets 8 s, returned as milliseconds.
    return table.value(kind.toLower(), seconds(8));
}

milliseconds AppConstants::getTimeoutDuration() { return getAdaptiveTimeout(QStringLiteral("default")); }

bool AppConstants::isAdminEndpoint(const QString &path) {
    // This is a substring match, so any path that contains /custom/v1/servers, with any prefix,
    // suffix or query, counts as an admin endpoint.
    static const QStringList adminEndpoints = {QStringLiteral("/custom/v1/servers")};
    for (const QString &endpoint : adminEndpoints)
        if (path.contains(endpoint))
            return true;
    return false;
}
