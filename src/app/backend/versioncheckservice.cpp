/*
 * Runs the start-up version check: one GET carrying the platform and version code as query items,
 * with the answer read into a VersionCheckResult. onInit must build the client first; without it,
 * checkVersion throws inside its own try block. Every failure is logged and ends in pass: no
 * client, a transport error, an unexpected status, a body that is not an object, or a field of the
 * wrong type.
 */
#include "versioncheckservice.h"

#include "app/core/logger.h"
#include "app/core/jsonfields.h"
#include "app/core/appconstants.h"
#include "httpclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {
const QString kPath = QStringLiteral("/halvovpn/v1/app/version-check");

// The answer's JSON object; throws AppError for a body of another shape.
QJsonObject answerObject(const HttpResponse &answer) {
    // A body already decoded as an object is used as is; otherwise rawBody is parsed, since a JSON
    // object sent without a JSON content type arrives as a string value.
    if (answer.body.isObject())
        return answer.body.toObject();
    const QJsonDocument document = QJsonDocument::fromJson(answer.rawBody);
    if (!document.isObject())
        throw AppError(QStringLiteral("The version check answer is not a JSON object"));
    return document.object();
}

VersionCheckResult resultOf(const HttpResponse &answer) {
    // Only status 200 is read; other 2xx answers, such as 204, and bodies of only whitespace pass
    // without parsing.
    if (answer.status != 200 || answer.rawBody.trimmed().isEmpty()) {
        logLine(QStringLiteral("⚠️ [VERSION_CHECK] Unexpected response — failing open"));
        return VersionCheckResult::pass();
    }
    const QJsonObject json = answerObject(answer);
    const QJsonValue status = json.value(QLatin1String("status"));
    // An absent "status" reads as empty text and passes; only the exact text "update_required"
    // blocks, and any other text passes.
    if (!JsonFields::isAbsent(status) && !status.isString())
        throw AppError(QStringLiteral("\"status\" is not text"));
    if (status.toString() != QLatin1String("update_required")) {
        logLine(QStringLiteral("✅ [VERSION_CHECK] Version is acceptable"));
        return VersionCheckResult::pass();
    }
    const VersionCheckResult blocked = VersionCheckResult::updateRequiredFrom(json);
    logLine(QStringLiteral("🚫 [VERSION_CHECK] Update required — minimum=") + blocked.minimumVersionName());
    return blocked;
}
} // namespace

void VersionCheckService::onInit() {
    // One kTimeout is used for connect, send and receive, with the default redirect limit; the
    // client is a child of the service, and no steps are added, so requests go out unchanged.
    _client = new HttpClient({AppConstants::baseUrl(), kTimeout, kTimeout, kTimeout}, this);
    logLine(QStringLiteral("✅ [VERSION_CHECK] Service initialized"));
}

QCoro::Task<VersionCheckResult> VersionCheckService::checkVersion() {
    logLine(QStringLiteral("🔍 [VERSION_CHECK] Checking — platform=%1, version_code=%2")
                .arg(AppConstants::kPlatform)
                .arg(AppConstants::kVersionCode));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), AppConstants::kPlatform);
    query.addQueryItem(QStringLiteral("version_code"), QString::number(AppConstants::kVersionCode));
    try {
        // Thrown inside the try so a missing client is logged like any other unexpected error and
        // ends in pass.
        if (!_client)
            throw AppError(QStringLiteral("The version check client is not set up"));
        auto request = _client->get(kPath, query);
        const HttpResponse answer = co_await std::move(request);
        const VersionCheckResult result = resultOf(answer);
        co_return result;
    } catch (const HttpRequestError &error) {
        logLine(QStringLiteral("⚠️ [VERSION_CHECK] API error (%1) — failing open: %2")
                    .arg(HttpRequestError::kindName(error.kind()), error.text()));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [VERSION_CHECK] Unexpected error — failing open: ") + errorText(error));
    }
    // Reached only after one of the handlers above has logged an error.
    co_return VersionCheckResult::pass();
}
