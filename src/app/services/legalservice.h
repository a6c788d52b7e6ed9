#pragma once

#include "app/core/registrable.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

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
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    static constexpr int kFreshHours = 24;

    // Null arguments take the registered ApiService and StorageService; without them every
    // load ends in the built-in texts.
    explicit LegalService(ApiService *api = nullptr, StorageService *storage = nullptr, QObject *parent = nullptr);

    // Starts loadLegalDocuments without waiting.
    void onInit() override;

    // The cache, then a fetch when one is due; the built-in texts on any failure. Never fails.
    QCoro::Task<> loadLegalDocuments();
    // Fetches whatever the cache's age; a failure keeps the texts and shows the "Error" notice.
    QCoro::Task<> refreshLegalDocuments();
    // The "Refresh Content" button.
    Q_INVOKABLE void refresh();

    // What the dialogs render: the document's HTML reduced to its safe formatting; while
    // there is none, its plain text (escaped, line breaks kept); while neither exists, the
    // "being loaded" paragraph.
    QString getFormattedTermsHtml() const;
    QString getFormattedPrivacyHtml() const;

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
        bool operator==(const Document &other) const = default;
    };

    void _loadFromCache();
    bool _shouldFetchFreshContent() const;
    QCoro::Task<> _fetchFromAPI();
    void _loadFallbackContent();

    void applyTerms(const Document &document);
    void applyPrivacy(const Document &document);
    // Replaces target; false when nothing changed.
    static bool replace(Document &target, const Document &document);
    void setIsLoading(bool value);

    QPointer<ApiService> _api;
    QPointer<StorageService> _storage;
    Document _terms;
    Document _privacy;
    bool _isLoading = false;
};
