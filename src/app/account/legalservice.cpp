/*
 * Holds the terms of service and the privacy policy and keeps them current. Loading reads both
 * stored copies, then fetches from the backend when the stored fetch time is missing, unreadable
 * or older than kFreshHours; a failed load puts the built-in texts in place, while a failed
 * refresh keeps what is shown. Each document read passes documentFrom for its shape and size, then
 * prepared on the store thread for its formatted HTML and blocks, then apply, which replaces the
 * held document and touches its block model and signal only on a difference. After each wait a
 * coroutine checks its QPointer and stops if the service is gone.
 */
#include "legalservice.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/storedtime.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/core/appviews.h"
#include "htmlsanitizer.h"
#include "legalrendering.h"
#include "app/backend/apiservice.h"
#include "app/storage/storageservice.h"
#include "app/storage/storethread.h"

#include <QJsonDocument>
#include <vector>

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

// The lambda only builds the error, naming the key, that stringOr raises for a value that is not
// text; the fallback stands in for the value.
QString textField(const QJsonObject &document, const char *key, const QString &fallback) {
    return JsonFields::stringOr(document.value(QLatin1String(key)), fallback, [key] {
        return AppError(QStringLiteral("\"%1\" of a legal document is not text").arg(QLatin1String(key)));
    });
}

// A slot the answer holds but not as an object fails the whole fetch instead of being skipped.
QJsonObject documentObject(const QJsonValue &value, const char *name) {
    if (!value.isObject())
        throw AppError(QStringLiteral("The %1 document is not an object").arg(QLatin1String(name)));
    return value.toObject();
}

// A document too long to show: refused like a failed fetch, and said so.
class OversizedDocument : public AppError {
public:
    using AppError::AppError;
};

// Shown when a refresh fails and when the start-up load fails on an oversized document.
void showRefreshFailure() {
    Notice notice;
    notice.title = QStringLiteral("Error");
    notice.text = QStringLiteral("Failed to update legal documents. Using cached version.");
    notice.place = Notice::Place::Top;
    AppViews::current().showNotice(notice);
}

} // namespace

// The two empty documents are prepared at once, so until a load finishes the dialogs have the
// "being loaded" paragraph and its blocks; the block models are made after that and start with
// those blocks.
LegalService::LegalService(ApiService *api, StorageService *storage, QObject *parent)
    : Registrable(parent), _givenApi(api), _givenStorage(storage) {
    prepare(_terms, Which::Terms);
    prepare(_privacy, Which::Privacy);
    _termsBlocks = new LegalBlockModel(_terms.blocks, this);
    _privacyBlocks = new LegalBlockModel(_privacy.blocks, this);
}

void LegalService::onInit() { spawn(loadLegalDocuments(), QStringLiteral("[LEGAL] Loading legal documents")); }

// A failure of the cache read or the fetch is kept as text and handled after the try, once the
// QPointer shows the service still exists.
QCoro::Task<> LegalService::loadLegalDocuments() {
    QPointer<LegalService> self(this);
    setIsLoading(true);
    std::optional<QString> failure;
    bool oversized = false;
    try {
        auto cache = _loadFromCache();
        co_await std::move(cache);
        // The service may have gone during the cache wait; _shouldFetchFreshContent reads storage
        // at once, and requireStorage raises when there is none, which ends in the built-in texts.
        if (self && _shouldFetchFreshContent()) {
            auto fetch = _fetchFromAPI();
            co_await std::move(fetch);
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
        // Only a refused oversized document also shows the notice; any other failure is just
        // logged before the built-in texts replace the documents.
        oversized = dynamic_cast<const OversizedDocument *>(&error) != nullptr;
    }
    if (!self)
        co_return;
    if (failure) {
        logLine(QStringLiteral("❌ [LEGAL] Error loading legal documents: ") + *failure);
        _loadFallbackContent();
        if (oversized)
            showRefreshFailure();
    }
    setIsLoading(false);
}

QCoro::Task<> LegalService::refreshLegalDocuments() {
    QPointer<LegalService> self(this);
    setIsLoading(true);
    std::optional<QString> failure;
    try {
        auto fetch = _fetchFromAPI();
        co_await std::move(fetch);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    // Unlike loading, a failure here leaves the held documents in place: no fallback, only the log
    // line and the notice.
    if (failure) {
        logLine(QStringLiteral("❌ [LEGAL] Error refreshing legal documents: ") + *failure);
        showRefreshFailure();
    }
    setIsLoading(false);
}

void LegalService::refresh() { spawn(refreshLegalDocuments(), QStringLiteral("[LEGAL] Refreshing legal documents")); }

// Terms first, privacy second: documentFrom picks a document's name by index 0 or 1 in this order.
const std::array<LegalService::Slot, 2> &LegalService::legalDocuments() {
    static const std::array<Slot, 2> both = {Slot{Which::Terms, "terms", StorageKeys::cachedTerms},
                                             Slot{Which::Privacy, "privacy", StorageKeys::cachedPrivacy}};
    return both;
}

// A missing field gives an empty plain text or HTML and version "1.0"; formatted and blocks stay
// empty until prepare. HTML or plain text longer than HtmlSanitizer::kMaxDocumentChars raises
// OversizedDocument, which loadLegalDocuments tells apart from other failures.
LegalService::Document LegalService::documentFrom(const QJsonObject &object, Which which) {
    Document document{textField(object, "plain_content", QString()), textField(object, "content", QString()),
                      textField(object, "version", QStringLiteral("1.0")), QString(), {}};
    if (document.html.size() > HtmlSanitizer::kMaxDocumentChars || document.plain.size() > HtmlSanitizer::kMaxDocumentChars)
        throw OversizedDocument(QStringLiteral("The %1 document is longer than %2 characters")
                                    .arg(QLatin1String(legalDocuments()[which == Which::Terms ? 0 : 1].name))
                                    .arg(HtmlSanitizer::kMaxDocumentChars));
    return document;
}

// HTML wins whenever both texts exist. No member is touched, so prepared can run this off the UI
// thread.
void LegalService::prepare(Document &document, Which which) {
    if (!document.html.isEmpty())
        document.formatted = HtmlSanitizer::sanitize(document.html);
    else if (!document.plain.isEmpty())
        document.formatted = HtmlSanitizer::plainTextAsHtml(document.plain);
    else
        document.formatted = which == Which::Terms ? QStringLiteral("<p>Terms of Service content is being loaded...</p>")
                                                   : QStringLiteral("<p>Privacy Policy content is being loaded...</p>");
    document.blocks = LegalRendering::blocksOf(document.formatted);
}

QCoro::Task<LegalService::Document> LegalService::prepared(Document document, Which which) {
    // The lambda owns a copy (mutable so prepare may change it) and hands it back by value; the
    // held document changes only later, in apply.
    auto job = StoreThread::run<Document>([document, which]() mutable {
        prepare(document, which);
        return document;
    });
    co_return co_await std::move(job);
}

QCoro::Task<> LegalService::_loadFromCache() {
    QPointer<LegalService> self(this);
    StorageService &store = requireStorage();
    // Both values are decoded before either is applied, so a damaged one changes nothing.
    std::vector<std::pair<Which, Document>> cached;
    for (const Slot &slot : legalDocuments()) {
        // A key never written is skipped and leaves that document as it is; a stored value that is
        // not a JSON object, or that documentFrom refuses, raises before anything is applied.
        const std::optional<QString> text = store.read<QString>(QString::fromLatin1(slot.key));
        if (!text)
            continue;
        const QJsonDocument json = QJsonDocument::fromJson(text->toUtf8());
        if (!json.isObject())
            throw AppError(QStringLiteral("The cached %1 document is not a JSON object").arg(QLatin1String(slot.name)));
        cached.emplace_back(slot.which, documentFrom(json.object(), slot.which));
    }
    // Each entry is prepared and applied in turn; if the service goes during a preparation, the
    // remaining ones are dropped.
    for (const auto &entry : cached) {
        auto ready = prepared(entry.second, entry.first);
        const Document document = co_await std::move(ready);
        if (!self)
            co_return;
        apply(entry.first, document);
    }
    // The counts are of the held documents, whether or not the cache had them.
    logLine(QStringLiteral("✅ [LEGAL] Loaded from cache - Terms: %1 chars, Privacy: %2 chars")
                .arg(_terms.plain.size())
                .arg(_privacy.plain.size()));
}

bool LegalService::_shouldFetchFreshContent() const {
    const std::optional<QString> stored =
        requireStorage().read<QString>(QString::fromLatin1(StorageKeys::legalDocsLastFetch));
    if (!stored)
        return true;
    const std::optional<QDateTime> last = StoredTime::parse(*stored);
    if (!last)
        return true;
    // With kFreshHours at 24 the limit is 86,400,000 ms: a fetch 25 hours ago (90,000,000 ms) is
    // due, one exactly 24 hours ago is not.
    return last->msecsTo(Clock::current().now()) > qint64(kFreshHours) * 3600 * 1000;
}

QCoro::Task<> LegalService::_fetchFromAPI() {
    QPointer<LegalService> self(this);
    logLine(QStringLiteral("🔄 [LEGAL] Fetching legal documents from API..."));
    try {
        ApiService *backend = api();
        if (!backend || !storage())
            throw AppError(QStringLiteral("No backend client for the legal documents"));
        auto request = backend->getLegalDocuments();
        const HttpResponse answer = co_await std::move(request);
        if (!self)
            co_return;
        const QJsonObject body = answer.body.toObject();
        // Anything but status 200 with "success" exactly true fails, the raw answer in the
        // message.
        if (answer.status != 200 || body.value(QLatin1String("success")) != QJsonValue(true))
            throw AppError(QStringLiteral("API returned error: ") + QString::fromUtf8(answer.rawBody));
        const QJsonValue documents = body.value(QLatin1String("documents"));
        if (!documents.isObject())
            throw AppError(QStringLiteral("The answer holds no documents"));
        const QJsonObject all = documents.toObject();
        // A name missing from the answer keeps that document as it is; the others are prepared,
        // applied and stored one at a time, so a failure on the second leaves the first applied
        // and stored.
        for (const Slot &slot : legalDocuments()) {
            if (!all.contains(QLatin1String(slot.name)))
                continue;
            const QJsonObject object = documentObject(all.value(QLatin1String(slot.name)), slot.name);
            auto ready = prepared(documentFrom(object, slot.which), slot.which);
            const Document document = co_await std::move(ready);
            if (!self)
                co_return;
            apply(slot.which, document);
            // Found again after every wait: a restart may have replaced the store meanwhile.
            requireStorage().write(QString::fromLatin1(slot.key),
                                   QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        }
        // Written only after every slot in the answer succeeded; after a failure the old time
        // stays and decides the next load's fetch.
        requireStorage().write(QString::fromLatin1(StorageKeys::legalDocsLastFetch),
                               StoredTime::format(Clock::current().now()));
        logLine(QStringLiteral("✅ [LEGAL] Updated from API - Terms v%1, Privacy v%2").arg(_terms.version, _privacy.version));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [LEGAL] API fetch failed: ") + errorText(error));
        // Rethrown after logging so each caller chooses between the fallback and the notice.
        throw;
    }
}

void LegalService::_loadFallbackContent() {
    logLine(QStringLiteral("⚠️ [LEGAL] Loading fallback hardcoded content"));
    // The built-in texts are short: prepared here, at once.
    for (const Slot &slot : legalDocuments()) {
        const Which which = slot.which;
        // The copy starts from the held document, so its HTML, when it has any, stays and prepare
        // formats that; the built-in text reaches the dialogs only where there is no HTML.
        Document document = which == Which::Terms ? _terms : _privacy;
        document.plain = which == Which::Terms ? kTermsFallback : kPrivacyFallback;
        document.version = QStringLiteral("1.0");
        prepare(document, which);
        apply(which, document);
    }
}

void LegalService::apply(Which which, const Document &document) {
    Document &target = which == Which::Terms ? _terms : _privacy;
    // An equal document, e.g. a fetch bringing what the cache already held, neither resets the
    // block model nor emits.
    if (target == document)
        return;
    target = document;
    (which == Which::Terms ? _termsBlocks : _privacyBlocks)->setBlocks(target.blocks);
    if (which == Which::Terms)
        emit termsChanged();
    else
        emit privacyChanged();
}

ApiService *LegalService::api() const {
    // A given service that has been destroyed leaves its QPointer null, and the registered one is
    // looked up instead.
    return _givenApi ? _givenApi.data() : ServiceLocator::instance().tryFind<ApiService>();
}

StorageService *LegalService::storage() const {
    return _givenStorage ? _givenStorage.data() : ServiceLocator::instance().tryFind<StorageService>();
}

StorageService &LegalService::requireStorage() const {
    StorageService *store = storage();
    if (!store)
        throw AppError(QStringLiteral("No storage for the legal documents"));
    return *store;
}

void LegalService::setIsLoading(bool value) {
    // Emits only on a real change.
    if (_isLoading == value)
        return;
    _isLoading = value;
    emit isLoadingChanged();
}
