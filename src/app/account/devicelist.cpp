/*
 * Turns one active-connection JSON object into a row for the device card, and supplies the card's
 * wording. read fills an Entry, falling back wherever a field is missing or of the wrong type.
 * toVariant then adds the derived icon and duration text that the view binds to.
 */
#include "devicelist.h"

#include "app/core/jsonfields.h"

namespace DeviceList {

namespace {
// Any non-string value, including null or a number, yields the fallback.
QString textOr(const QJsonValue &value, const QString &fallback) { return value.isString() ? value.toString() : fallback; }
} // namespace

QVariantMap Entry::toVariant() const {
    return {{"deviceName", deviceName},
            {"platform", platform},
            {"platformIcon", platformIcon(platform)},
            {"serverName", serverName},
            {"durationText", durationText(durationSeconds)},
            {"id", id ? QVariant(*id) : QVariant()},
            {"isCurrent", isCurrent}};
}

Entry read(const QJsonObject &entry) {
    Entry out;
    out.deviceName = textOr(entry.value(QLatin1String("device_name")), QStringLiteral("Unknown Device"));
    out.platform = textOr(entry.value(QLatin1String("platform")), QStringLiteral("unknown")).toLower();
    out.serverName = textOr(entry.value(QLatin1String("server_name")), QStringLiteral("Unknown Server"));
    // A duration that exactInteger rejects counts as 0 seconds.
    out.durationSeconds = JsonFields::exactInteger(entry.value(QLatin1String("duration_seconds"))).value_or(0);
    out.id = JsonFields::exactInteger(entry.value(QLatin1String("id")));
    // Only the JSON boolean true matches; 1 or "true" do not.
    out.isCurrent = entry.value(QLatin1String("is_current")) == QJsonValue(true);
    return out;
}

// For example, 3725 seconds gives "1h 2m", since 3725/3600 = 1 and 125/60 = 2.
QString durationText(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m").arg(seconds / 60);
    return QStringLiteral("%1h %2m").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString limitLine(int maxDevices) {
    // The plural "s" is added only above 1, so 0 and 1 both read "device".
    return QStringLiteral("You can connect up to %1 device%2 simultaneously")
        .arg(maxDevices)
        .arg(maxDevices > 1 ? QStringLiteral("s") : QString());
}

// A count equal to the limit already counts as at the limit.
bool isAtLimit(int count, int maxDevices) { return count >= maxDevices; }

// Matching is case-insensitive; iOS and Android share the "phone" icon.
QString platformIcon(const QString &platform) {
    const QString lower = platform.toLower();
    if (lower == QLatin1String("ios") || lower == QLatin1String("android"))
        return QStringLiteral("phone");
    if (lower == QLatin1String("windows") || lower == QLatin1String("macos"))
        return lower;
    return QStringLiteral("generic");
}

} // namespace DeviceList
