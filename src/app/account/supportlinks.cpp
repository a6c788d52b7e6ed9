/*
 * Loads the support screen's two channel addresses from the backend and opens one on request.
 * fetch() starts fetchSocialLinks() as a detached task. The task sets the loading flag, clears the
 * old failure text and emits changed(). It then awaits the backend and stores either both
 * addresses or a failure text, and emits changed() again. Anything thrown in the try block is
 * logged and shown as one fixed message, while a backend refusal shows the backend's own message
 * when it has one. If close() is called or the object is destroyed during the wait, nothing
 * further is written.
 */
#include "supportlinks.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/quietlookup.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/backend/apiservice.h"
#include "app/core/appviews.h"
#include "app/utils/safeurlopener.h"

namespace {
const QColor kRedAccent = QColor::fromRgba(0xFFFF5252);

// The empty QString is the fallback, and the lambda builds the AppError, naming the key, for a
// value that is not text; the fetch turns that error into its generic failure text.
QString addressAt(const QJsonObject &data, const char *key) {
    return JsonFields::stringOr(data.value(QLatin1String(key)), QString(),
                                [key] { return AppError(QStringLiteral("%1 is not a text").arg(QLatin1String(key))); });
}
} // namespace

// A null api falls back to the registered ApiService; if that also yields null, each fetch fails
// with "Backend client not available".
SupportLinks::SupportLinks(ApiService *api, QObject *parent)
    : QObject(parent), _api(api ? api : quietLookup<ApiService>()) {}

void SupportLinks::fetch() { spawn(fetchSocialLinks(), QStringLiteral("[SUPPORT] Links")); }

QCoro::Task<> SupportLinks::fetchSocialLinks() {
    if (_closed)
        co_return;
    // QPointer notices if this object is destroyed while the coroutine is suspended, so the checks
    // after each await never touch a deleted object.
    QPointer self(this);
    _isLoading = true;
    _errorMessage.reset();
    emit changed();
    std::optional<QString> failure;
    try {
        if (!_api)
            throw AppError(QStringLiteral("Backend client not available"));
        const HttpResponse answer = co_await _api->getSocialLinks();
        // Checked on resuming, because the screen may have closed or the object may be gone while
        // the request was in flight.
        if (!self || _closed)
            co_return;
        if (!answer.body.isObject())
            throw AppError(QStringLiteral("Unexpected response format"));
        const QJsonObject body = answer.body.toObject();
        // Success needs both HTTP 200 and a JSON true under "success"; a "success" of 1 or "true"
        // takes the failure branch.
        if (answer.status == 200 && body.value(QLatin1String("success")) == QJsonValue(true)) {
            const QJsonValue data = body.value(QLatin1String("data"));
            if (!data.isObject())
                throw AppError(QStringLiteral("The links are not an object"));
            // Both addresses are parsed before either is stored, so a bad second field leaves the
            // previous pair untouched.
            const QString telegram = addressAt(data.toObject(), "telegram_url");
            const QString whatsapp = addressAt(data.toObject(), "whatsapp_url");
            _telegramUrl = telegram;
            _whatsappUrl = whatsapp;
        } else {
            const QJsonValue message = body.value(QLatin1String("message"));
            _errorMessage = message.isString() ? message.toString() : QStringLiteral("Failed to load support links.");
        }
    } catch (const std::exception &error) {
        // Only recorded here; the log line and the user-facing text wait until after the shared
        // check of self and _closed below.
        failure = errorText(error);
    }
    if (!self || _closed)
        co_return;
    if (failure) {
        logLine(QStringLiteral("❌ [SUPPORT] Error fetching social links: %1").arg(*failure));
        _errorMessage = QStringLiteral("Could not load support links. Please try again.");
    }
    _isLoading = false;
    emit changed();
}

void SupportLinks::launchUrl(const QString &address) {
    const SafeUrlOpener::Outcome outcome =
        SafeUrlOpener::openHttpsUrl(address, {QStringLiteral("✅ [SUPPORT] Opened link: "),
                                              QStringLiteral("❌ [SUPPORT] Cannot launch URL: "),
                                              QStringLiteral("❌ [SUPPORT] Error opening link: ")});
    // Only a successful open is silent; any other outcome shows the red "Error" notice.
    if (outcome == SafeUrlOpener::Outcome::Opened)
        return;
    AppViews::current().showNotice(
        Notice::make(QStringLiteral("Error"), QStringLiteral("Could not open link. Please try again."), kRedAccent, 3000));
}
