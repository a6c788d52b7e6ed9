/*
 * Turns an "update_required" answer into a blocking result, giving absent fields their defaults
 * and throwing AppError for a present field of the wrong type.
 */
#include "versioncheckresult.h"

#include "app/core/apperror.h"
#include "app/core/jsonfields.h"

namespace {
// Absent gives fallback, a string gives its text, anything else throws: a missing "update_url"
// gives empty, "update_url": 5 throws.
QString textOr(const QJsonObject &json, const char *key, const QString &fallback) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (JsonFields::isAbsent(value))
        return fallback;
    if (!value.isString())
        throw AppError(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
    return value.toString();
}
} // namespace

VersionCheckResult::VersionCheckResult(bool updateRequired, QString message, QString updateUrl,
                                       qint64 minimumVersionCode, QString minimumVersionName)
    : _updateRequired(updateRequired), _message(std::move(message)), _updateUrl(std::move(updateUrl)),
      _minimumVersionCode(minimumVersionCode), _minimumVersionName(std::move(minimumVersionName)) {}

const VersionCheckResult &VersionCheckResult::pass() {
    // Built once on first call and shared by every caller; it has updateRequired false and
    // compares equal to a default-constructed result.
    static const VersionCheckResult result;
    return result;
}

VersionCheckResult VersionCheckResult::updateRequiredFrom(const QJsonObject &answer) {
    // The code stays 0 when the field is absent; a present value that exactInteger does not accept
    // throws instead of being rounded.
    qint64 code = 0;
    const QJsonValue codeValue = answer.value(QLatin1String("minimum_version_code"));
    if (!JsonFields::isAbsent(codeValue)) {
        const auto integer = JsonFields::exactInteger(codeValue);
        if (!integer)
            throw AppError(QStringLiteral("\"minimum_version_code\" is not an integer"));
        code = *integer;
    }
    // Only "message" has a non-empty default; the URL and version name default to empty text.
    return VersionCheckResult(true, textOr(answer, "message", QStringLiteral("Please update HalvoVPN to continue.")),
                              textOr(answer, "update_url", QString()), code,
                              textOr(answer, "minimum_version_name", QString()));
}
