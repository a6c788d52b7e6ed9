#pragma once

#include "app/core/registrable.h"
#include "networkinfo.h"
#include "networklookuptransport.h"

#include <QDateTime>
#include <QJsonObject>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

// Finds the machine's public IPv4 address (phase 1, shown at once) and then its location
// (phase 2, on its own), first through the service's own lookups and then through fixed
// lists of public services. Normal lookups pause for 5 minutes after a location service
// answered 429; forced lookups (around connection changes) ignore the pause.
class NetworkController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(QVariant currentNetwork READ currentNetworkValue NOTIFY currentNetworkChanged)
    Q_PROPERTY(QVariant previousNetwork READ previousNetworkValue NOTIFY previousNetworkChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    explicit NetworkController(std::unique_ptr<NetworkLookupTransport> transport, QObject *parent = nullptr);
    ~NetworkController() override;

    void onInit() override;

    const std::optional<NetworkInfo> &currentNetwork() const { return _currentNetwork; }
    const std::optional<NetworkInfo> &previousNetwork() const { return _previousNetwork; }
    bool isLoading() const { return _isLoading; }
    const QDateTime &lastRateLimitTime() const { return _lastRateLimitTime; }

    QCoro::Task<> fetchNetworkInfo();
    // For the views: starts fetchNetworkInfo; networkRefreshFinished follows its end.
    Q_INVOKABLE void refreshNetworkInfo();
    QCoro::Task<> forceRefreshForVPNEstablishment();

    // Rules of the lookup, public for their tests.
    static bool isValidIP(const QString &text);
    static std::chrono::milliseconds progressiveTimeout(int attempt);
    // The address in an answer body: trimmed text, or a JSON object's "ip" (else "origin").
    static std::optional<QString> addressFromBody(const QByteArray &body);
    // Raises AppError when a value that must be text is not.
    static QJsonObject normalizeGeoData(const QJsonObject &raw);
    bool isRateLimited() const;

signals:
    void currentNetworkChanged();
    void previousNetworkChanged();
    void isLoadingChanged(bool loading);
    void networkRefreshFinished();

private:
    enum class Kind { normal, forced };
    struct Service {
        QString name;
        QString url;
        std::chrono::milliseconds timeout;
    };

    QCoro::Task<> lookup(Kind kind);
    QCoro::Task<> locate(Kind kind, quint64 stamp, QString ip);
    QCoro::Task<std::optional<QString>> currentIpWithFallback();
    QCoro::Task<std::optional<QString>> currentIpWithFallbackForVpn();
    QCoro::Task<std::optional<QJsonObject>> geoInfoWithFallback(QString ip);
    QCoro::Task<std::optional<QJsonObject>> geoInfoWithFallbackForVpn(QString ip);
    QCoro::Task<std::optional<QJsonObject>> askGeoServices(QList<Service> services, Kind kind);
    void setupVpnListeners();
    void scheduleFetch(std::chrono::milliseconds delay);
    void setFallbackNetworkInfo();
    // Writes a record unless a newer lookup already wrote one.
    void publish(quint64 stamp, const NetworkInfo &info, bool keepPrevious);
    void setLoading(bool loading);
    QVariant currentNetworkValue() const;
    QVariant previousNetworkValue() const;

    std::unique_ptr<NetworkLookupTransport> _transport;
    std::optional<NetworkInfo> _currentNetwork;
    std::optional<NetworkInfo> _previousNetwork;
    bool _isLoading = false;
    QDateTime _lastRateLimitTime;
    quint64 _lookupsStarted = 0;
    quint64 _publishedStamp = 0;
};
