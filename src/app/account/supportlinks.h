#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>

class ApiService;

// The support screen's state: the two channel addresses from the backend, the fetch's
// progress and failure text, and opening a channel. A fetch that ends after close() (the
// screen is gone) changes nothing.
class SupportLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString telegramUrl READ telegramUrl NOTIFY changed)
    Q_PROPERTY(QString whatsappUrl READ whatsappUrl NOTIFY changed)

public:
    // api defaults to the registered ApiService.
    explicit SupportLinks(ApiService *api = nullptr, QObject *parent = nullptr);

    bool isLoading() const { return _isLoading; }
    bool hasError() const { return _errorMessage.has_value(); }
    QString errorMessage() const { return _errorMessage.value_or(QString()); }
    const QString &telegramUrl() const { return _telegramUrl; }
    const QString &whatsappUrl() const { return _whatsappUrl; }

    QCoro::Task<> fetchSocialLinks();
    Q_INVOKABLE void fetch();
    // Opens a channel; a refused or unopenable address shows the "Error" notice.
    Q_INVOKABLE void launchUrl(const QString &address);
    Q_INVOKABLE void close() { _closed = true; }

signals:
    void changed();

private:
    QPointer<ApiService> _api;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    QString _telegramUrl;
    QString _whatsappUrl;
    bool _closed = false;
};
