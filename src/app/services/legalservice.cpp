/*
 * Keeps the terms and privacy documents, each as plain text, HTML and a version. Loading applies
 * the cached copies from storage first and fetches from the API when the last fetch is over 24
 * hours old. A failure anywhere in loading applies the built-in plain texts. Each fetched document
 * is applied and written back to the cache, and the fetch time is stored last. Changes reach the
 * dialogs through termsChanged and privacyChanged, which fire only when a document actually
 * differs. The coroutines guard with a QPointer so nothing is touched after the service is
 * destroyed during an await.
 */
#include "legalservice.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/storedtime.h"
#include "app/core/tasks.h"
#include "app/models/jsonfields.h"
#include "app/utils/appviews.h"
#include "app/utils/htmlsanitizer.h"
#include "apiservice.h"
#include "storageservice.h"

#include <QJsonDocument>

namespace {

const QString kTermsFallback = QStringLiteral(
    "Acceptance of Terms\n\n"
    "By creating an account and using HalvoVPN services, you agree to be bound by these Terms of Service and all "
    "applicable laws and regulations.\n\n"
    "Description of Service\n\n"
    "HalvoVPN provides Virtual Private Network (VPN) services that allow you to securely access the internet "
    "through our servers located worldwide.");

const QString kPrivacyFallback = QStringLiteral("Information We Collect\n\n"
                                                "- Account information (email, username)\n"
                                                "- Payment information (processed securely by third parties)\n"
                                                "- Connection logs (IP addresses, connection times)\n"
                                                "- Device information (OS, app version)");

// The fallback and an error builder for a value that is not text are both handed to
// JsonFields::stringOr.
QString textField(const QJsonObject &document, const char *key, const QString &fallback) {
    return JsonFields::stringOr(document.value(QLatin1String(key)), fallback, [key] {
        return AppError(QStringLiteral("\"%1\" of a legal document is not text").arg(QLatin1String(key)));
    });
}

// Throwing here aborts the fetch, so the caller falls back to the built-in texts or shows the
// notice.
QJsonObject documentObject(const QJsonValue &value, const char *name) {
    if (!value.isObject())
        throw AppError(QStringLiteral("The %1 document is not an object").arg(QLatin1String(name)));
    return value.toObject();
}

// HTML wins over plain text, and plain text wins over the placeholder; only an empty string falls
// through to the next.
QString formatted(const QString &html, const QString &plain, const QString &placeholder) {
    if (!html.isEmpty())
        return HtmlSanitizer::sanitize(html);
    if (!plain.isEmpty())
        return HtmlSanitizer::plainTextAsHtml(plain);
    return placeholder;
}

} // namespace

// The services are resolved once, here. Being held in QPointer, either one reads as null later if
// it is destroyed.
LegalService::LegalService(ApiService *api, StorageService *storage, QObject *parent)
    : Registrable(parent), _api(api ? api : ServiceLocator::instance().tryFind<ApiService>()),
      _storage(storage ? storage : ServiceLocator::instance().tryFind<StorageService>()) {}

void LegalService::onInit() { spawn(loadLegalDocuments(), QStringLiteral("[LEGAL] Loading legal documents")); }

QCoro::Task<> LegalService::loadLegalDocuments() {
    // Records whether the service still exists after each suspension.
    QPointer<LegalService> self(this);
    setIsLoading(true);
    try {
        // The cache goes first so stored texts appear before any network wait. If it throws, for
        // example with no storage, the fetch check below is skipped.
        _loadFromCache();
        if (_shouldFetchFreshContent()) {
            auto fetch = _fetchFromAPI();
            co_await std::move(fetch);
        }
    } catch (const std::exception &error) {
        // The object is gone, so the coroutine returns without touching members.
        if (!self)
            co_return;
        logLine(QStringLiteral("❌ [LEGAL] Error loading legal documents: ") + errorText(error));
        // The built-in texts replace plain text and version but keep any HTML already loaded,
        // which the formatted getters still prefer.
        _loadFallbackContent();
    }
    if (self)
        setIsLoading(false);
}

QCoro::Task<> LegalService::refreshLegalDocuments() {
    QPointer<LegalService> self(this);
    setIsLoading(true);
    try {
        // Unlike a load, a failed refresh applies no fallback, so the current texts stay.
        auto fetch = _fetchFromAPI();
        co_await std::move(fetch);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        logLine(QStringLiteral("❌ [LEGAL] Error refreshing legal documents: ") + errorText(error));
        Notice notice;
        notice.title = QStringLiteral("Error");
        notice.text = QStringLiteral("Failed to update legal documents. Using cached version.");
        notice.place = Notice::Place::Top;
        AppViews::current().showNotice(notice);
    }
    if (self)
        setIsLoading(false);
}

void LegalService::refresh() { spawn(refreshLegalDocuments(), QStringLiteral("[LEGAL] Refreshing legal documents")); }

QString LegalService::getFormattedTermsHtml() const {
    return formatted(_terms.html, _terms.plain, QStringLiteral("<p>Terms of Service content is being loaded...</p>"));
}

QString LegalService::getFormattedPrivacyHtml() const {
    return formatted(_privacy.html, _privacy.plain, QStringLiteral("<p>Privacy Policy content is being loaded...</p>"));
}

void LegalService::_loadFromCache() {
    // Throwing here sends loadLegalDocuments to the built-in texts. It also keeps
    // _shouldFetchFreshContent, which reads _storage without a check, from running with no
    // storage.
    if (!_storage)
        throw AppError(QStringLiteral("No storage for the legal documents"));
    // Both values are decoded before either is applied, so a damaged one changes nothing.
    const auto read = [this](const char *key, const char *name) -> std::optional<Document> {
        const std::optional<QString> text = _storage->read<QString>(QString::fromLatin1(key));
        if (!text)
            return std::nullopt;
        // Text that is not valid JSON gives a null document, which fails the object check below.
        const QJsonDocument json = QJsonDocument::fromJson(text->toUtf8());
        if (!json.isObject())
            throw AppError(QStringLiteral("The cached %1 document is not a JSON object").arg(QLatin1String(name)));
        const QJsonObject object = json.object();
        return Document{textField(object, "plain_content", QString()), textField(object, "content", QString()),
                        textField(object, "version", QStringLiteral("1.0"))};
    };
    // Both documents are decoded first, so a damaged second entry throws before the first is
    // applied.
    const std::optional<Document> terms = read(StorageKeys::cachedTerms, "terms");
    const std::optional<Document> privacy = read(StorageKeys::cachedPrivacy, "privacy");
    if (terms)
        applyTerms(*terms);
    if (privacy)
        applyPrivacy(*privacy);
    // The sizes logged are those of the current texts, whether they came from the cache or were
    // loaded before.
    logLine(QStringLiteral("✅ [LEGAL] Loaded from cache - Terms: %1 chars, Privacy: %2 chars")
                .arg(_terms.plain.size())
                .arg(_privacy.plain.size()));
}

bool LegalService::_shouldFetchFreshContent() const {
    const std::optional<QString> stored = _storage->read<QString>(QString::fromLatin1(StorageKeys::legalDocsLastFetch));
    if (!stored)
        return true;
    const std::optional<QDateTime> last = StoredTime::parse(*stored);
    if (!last)
        return true;
    // A fetch 25 hours ago is 90,000,000 ms, over 86,400,000, so a fetch is due. Exactly 24 hours
    // is not over, and a stored time in the future gives a negative span, so neither is due.
    return last->msecsTo(Clock::current().now()) > qint64(kFreshHours) * 3600 * 1000;
}

QCoro::Task<> LegalService::_fetchFromAPI() {
    QPointer<LegalService> self(this);
    logLine(QStringLiteral("🔄 [LEGAL] Fetching legal documents from API..."));
    try {
        if (!_api || !_storage)
            throw AppError(QStringLiteral("No backend client for the legal documents"));
        auto request = _api->getLegalDocuments();
        const HttpResponse answer = co_await std::move(request);
        // A response arriving after destruction is dropped before any member is read.
        if (!self)
            co_return;
        const QJsonObject body = answer.body.toObject();
        // The success field must be the JSON boolean true; a missing field or a string "true"
        // counts as an error.
        if (answer.status != 200 || body.value(QLatin1String("success")) != QJsonValue(true))
            throw AppError(QStringLiteral("API returned error: ") + QString::fromUtf8(answer.rawBody));
        const QJsonValue documents = body.value(QLatin1String("documents"));
        if (!documents.isObject())
            throw AppError(QStringLiteral("The answer holds no documents"));
        const auto take = [](const QJsonObject &object) {
            return Document{textField(object, "plain_content", QString()), textField(object, "content", QString()),
                            textField(object, "version", QStringLiteral("1.0"))};
        };
        const QJsonObject all = documents.toObject();
        // A document missing from the answer leaves its current text and cache as they are. The
        // fetch time is still stored.
        if (all.contains(QLatin1String("terms"))) {
            // Terms are applied and cached before privacy is examined, so a malformed privacy
            // entry throws after the terms update has already taken effect.
            const QJsonObject terms = documentObject(all.value(QLatin1String("terms")), "terms");
            applyTerms(take(terms));
            // The raw object is cached as compact JSON, the form _loadFromCache reads back.
            _storage->write(QString::fromLatin1(StorageKeys::cachedTerms),
                            QString::fromUtf8(QJsonDocument(terms).toJson(QJsonDocument::Compact)));
        }
        if (all.contains(QLatin1String("privacy"))) {
            const QJsonObject privacy = documentObject(all.value(QLatin1String("privacy")), "privacy");
            applyPrivacy(take(privacy));
            _storage->write(QString::fromLatin1(StorageKeys::cachedPrivacy),
                            QString::fromUtf8(QJsonDocument(privacy).toJson(QJsonDocument::Compact)));
        }
        // Written only after every present document was applied, so a failed fetch leaves the next
        // load due again.
        _storage->write(QString::fromLatin1(StorageKeys::legalDocsLastFetch), StoredTime::format(Clock::current().now()));
        logLine(QStringLiteral("✅ [LEGAL] Updated from API - Terms v%1, Privacy v%2").arg(_terms.version, _privacy.version));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [LEGAL] API fetch failed: ") + errorText(error));
        // Rethrown after logging so each caller picks its own response: the built-in texts or the
        // notice.
        throw;
    }
}

void LegalService::_loadFallbackContent() {
    logLine(QStringLiteral("⚠️ [LEGAL] Loading fallback hardcoded content"));
    applyTerms(Document{kTermsFallback, _terms.html, QStringLiteral("1.0")});
    applyPrivacy(Document{kPrivacyFallback, _privacy.html, QStringLiteral("1.0")});
}

// Returning false on an equal document keeps the change signals, and the views bound to them,
// quiet when nothing changed.
bool LegalService::replace(Document &target, const Document &document) {
    if (target == document)
        return false;
    target = document;
    return true;
}

void LegalService::applyTerms(const Document &document) {
    if (replace(_terms, document))
        emit termsChanged();
}

void LegalService::applyPrivacy(const Document &document) {
    if (replace(_privacy, document))
        emit privacyChanged();
}

// Skips the signal when the flag already holds the value.
void LegalService::setIsLoading(bool value) {
    if (_isLoading == value)
        return;
    _isLoading = value;
    emit isLoadingChanged();
}
