/*
 * Turns the backend's device-limit object into a DeviceLimit. Absent keys take defaults, and
 * present keys of the wrong type throw AppError.
 */
#include "devicelimit.h"

#include "app/core/apperror.h"
#include "app/core/jsonfields.h"

#include <climits>

namespace {
// An integer under key, the fallback when absent; any other value is a failure.
int integerAt(const QJsonObject &data, const char *key, int fallback) {
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    const std::optional<qint64> number = JsonFields::exactInteger(value);
    // An integer outside int's range fails like a non-integer. For example, 3000000000 is above
    // INT_MAX and raises.
    if (!number || *number < INT_MIN || *number > INT_MAX)
        throw AppError(QStringLiteral("%1 is not an integer").arg(QLatin1String(key)));
    return int(*number);
}
} // namespace

DeviceLimit DeviceLimit::fromInfo(const std::optional<QJsonObject> &info) {
    if (!info)
        return {};
    const QJsonValue canConnect = info->value(QStringLiteral("can_connect"));
    if (!canConnect.isUndefined() && !canConnect.isBool())
        throw AppError(QStringLiteral("can_connect is not a boolean"));
    DeviceLimit limit;
    limit.maxDevices = integerAt(*info, "max_devices", 1);
    limit.activeDevices = integerAt(*info, "active_devices", 0);
    // An absent can_connect reads false, so reached becomes true: only an explicit true leaves the
    // limit not reached.
    limit.reached = !canConnect.toBool(false);
    return limit;
}
