#pragma once

#include "app/core/registrable.h"
#include "legalblockmodel.h"
#include "legalrendering.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <array>

class ApiService;
class StorageService;

// The terms of service and the privacy policy as the backend publishes them (plain text,
// HTML and a version each). Cached in the preferences and fetched again when the last fetch
// is more than 24 hours old; short built-in plain texts stand in when nothing can be loaded.
// The legal dialogs read the two formatted texts and the busy flag.
class LegalService : public Registrable {
    Q_OBJECT
    Q_PROPERTY(QString termsPlain READ termsPlain NOTIFY termsChanged)
    Q_PROPERTY(QString privacyPlain READ privacyPlain NOTIFY privacyChanged)
    Q_PROPERTY(QString termsVersion READ termsVersion NOTIFY termsChanged)
    Q_PROPERTY(QString privacyVersion READ privacyVersion NOTIFY privacyChanged)
    Q_PROPERTY(QString termsHtml READ termsHtml NOTIFY termsChanged)
    Q_PROPERTY(QString privacyHtml READ privacyHtml NOTIFY privacyChanged)
    Q_PROPERTY(QString formattedTermsHtml READ getFormattedTermsHtml NOTIFY termsChanged)
    Q_PROPERTY(QString formattedPrivacyHtml READ getFormattedPrivacyHtml NOTIFY privacyChanged)
    Q_PROPERTY(LegalBlockModel *termsBlocks READ termsBlocks CONSTANT)
    Q_PROPERTY(LegalBlockModel *privacyBlocks READ privacyBlocks CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    static constexpr int kFreshHours = 24;

    // Null arguments stand for the registered ApiService and StorageService, found again at
    // every use (a restart of the services replaces them); without them every load ends in
    // the built-in texts.
    explicit LegalService(ApiService *api = nullptr, StorageService *storage = nullptr, QObject *parent = nullptr);

    // Starts loadLegalDocuments without waiting.
    void onInit() override;

    // The cache, then a fetch when one is due; the built-in texts on any failure. Never fails.
    QCoro::Task<> loadLegalDocuments();
    // Fetches whatever the cache's age; a failure keeps the texts and shows the "Error" notice.
    QCoro::Task<> refreshLegalDocuments();
    // The "Refresh Content" button.
    Q_INVOKABLE void refresh();

    // What the dialogs show: the document's HTML reduced to its safe formatting; while there
    // is none, its plain text as headings, lists and paragraphs; while neither exists, the
    // "being loaded" paragraph. Prepared once when a document arrives, on the background
    // thread, with its blocks (LegalRendering), the rows the dialogs show; a document longer
    // than HtmlSanitizer::kMaxDocumentChars is refused as it arrives.
    const QString &getFormattedTermsHtml() const { return _terms.formatted; }
    const QString &getFormattedPrivacyHtml() const { return _privacy.formatted; }
    const QList<LegalRendering::Block> &termsBlockList() const { return _terms.blocks; }
    const QList<LegalRendering::Block> &privacyBlockList() const { return _privacy.blocks; }
    // The same blocks as the rows of the dialogs' list, following the documents.
    LegalBlockModel *termsBlocks() const { return _termsBlocks; }
    LegalBlockModel *privacyBlocks() const { return _privacyBlocks; }

    const QString &termsPlain() const { return _terms.plain; }
    const QString &privacyPlain() const { return _privacy.plain; }
    const QString &termsVersion() const { return _terms.version; }
    const QString &privacyVersion() const { return _privacy.version; }
    const QString &termsHtml() const { return _terms.html; }
    const QString &privacyHtml() const { return _privacy.html; }
    bool isLoading() const { return _isLoading; }

signals:
    void termsChanged();
    void privacyChanged();
    void isLoadingChanged();

private:
    struct Document {
        QString plain;
        QString html;
        QString version = QStringLiteral("1.0");
        // What the dialogs show, made from the three above.
        QString formatted;
        QList<LegalRendering::Block> blocks;
        bool operator==(const Document &other) const = default;
    };
    enum class Which { Terms, Privacy };
    struct Slot {
        Which which;
        const char *name; // in the answer
        const char *key;  // of the cache
    };
    static const std::array<Slot, 2> &legalDocuments();

    QCoro::Task<> _loadFromCache();
    bool _shouldFetchFreshContent() const;
    QCoro::Task<> _fetchFromAPI();
    void _loadFallbackContent();

    // A document read from the backend or the cache; fails for one of the wrong shape or size.
    static Document documentFrom(const QJsonObject &object, Which which);
    // The document with what the dialogs show, prepared off the UI thread.
    static QCoro::Task<Document> prepared(Document document, Which which);
    static void prepare(Document &document, Which which);
    void apply(Which which, const Document &document);
    void setIsLoading(bool value);
    // The given service, else the registered one; none while neither exists.
    ApiService *api() const;
    StorageService *storage() const;
    // As storage(), raising when there is none.
    StorageService &requireStorage() const;

    QPointer<ApiService> _givenApi;
    QPointer<StorageService> _givenStorage;
    Document _terms;
    Document _privacy;
    LegalBlockModel *_termsBlocks;
    LegalBlockModel *_privacyBlocks;
    bool _isLoading = false;
};
