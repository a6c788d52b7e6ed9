#pragma once

#include "app/core/registrable.h"
#include "quickserver.h"
#include "countrygeocoder.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class AdminService;
class ApiService;
class StorageService;
class Timer;

// Keeps the list of VPN servers the user can pick from: the cache of the last run (under
// four hours old) at start, then a fresh list in the background and every
// SERVER_FETCH_INTERVAL_MINUTES. Signed-in users get the backend's user list, visitors the
// public list (never a private server). Selects a default, the nearest server by country
// when it can.
class ServerController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(QVariantList quickServers READ quickServersValue NOTIFY quickServersChanged)
    Q_PROPERTY(QVariantList allServers READ allServersValue NOTIFY allServersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int selectedServerIndex READ selectedServerIndex WRITE setSelectedServerIndex NOTIFY selectedServerIndexChanged)
    Q_PROPERTY(bool isAdminAuthenticated READ isAdminAuthenticated NOTIFY isAdminAuthenticatedChanged)
    Q_PROPERTY(bool isInitializingAdmin READ isInitializingAdmin NOTIFY isInitializingAdminChanged)
    Q_PROPERTY(bool isInitialSelection READ isInitialSelection NOTIFY isInitialSelectionChanged)

public:
    // What this controller needs of VpnController and NetworkController, given by whoever
    // registers it (start-up passes hooks that find both in the locator at each call). A
    // missing or failing selection hook is logged and the work goes on.
    struct Hooks {
        // The connection takes up a selection this controller made (previous: the one before).
        std::function<void(const std::optional<VpnServer> &previous)> selectionChanged;
        // The user's coordinates from the public network lookup; none when unknown.
        std::function<std::optional<GeoPoint>()> userLocation;
    };

    static constexpr int kNoSelection = -1;
    static constexpr int kOutsideQuickList = -999;
    static constexpr int kQuickListSize = 15;
    static constexpr int kCacheHours = 4;
    static constexpr int kFetchAttempts = 3;
    static constexpr int kNearestSearchLimitMs = 5000;

    // Null arguments take the registered ApiService and StorageService and the geocoding
    // service at its configured address.
    explicit ServerController(ApiService *api = nullptr, StorageService *storage = nullptr,
                              std::shared_ptr<CountryGeocoder> geocoder = nullptr, QObject *parent = nullptr);
    ~ServerController() override;

    void onInit() override;
    void onClose() override;

    void setHooks(Hooks hooks);

    const QList<QuickServer> &quickServers() const { return _quickServers; }
    const QList<QuickServer> &allServers() const { return _allServers; }
    QVariantList quickServersValue() const;
    QVariantList allServersValue() const;
    bool isLoading() const { return _isLoading; }
    bool hasError() const { return _hasError; }
    const QString &errorMessage() const { return _errorMessage; }
    int selectedServerIndex() const { return _selectedServerIndex; }
    // The server for the next connection, the one value of the selection: made here, read
    // and changed by the connection (VpnController.setSelectedServer) through VpnEnvironment.
    const std::optional<VpnServer> &selectedServer() const { return _selectedServer; }
    void setSelectedServer(std::optional<VpnServer> server);
    void setSelectedServerIndex(int index);
    bool isAdminAuthenticated() const { return _isAdminAuthenticated; }
    bool isInitializingAdmin() const { return _isInitializingAdmin; }
    bool isInitialSelection() const { return _isInitialSelection; }

    // Fetch, process and cache the list, up to three attempts. Never raises.
    QCoro::Task<> fetchServers();
    QCoro::Task<> refreshServers();
    // For the views: starts refreshServers; serverRefreshFinished follows its end.
    Q_INVOKABLE void startServerRefresh();
    // index none: a server chosen outside the quick list.
    void selectServerManually(const QuickServer &server, std::optional<int> index);
    Q_INVOKABLE void selectServerManually(const QVariant &server, const QVariant &index);
    bool hasServers() const { return !_quickServers.isEmpty(); }
    QList<QuickServer> getServersByCountry(const QString &countryCode) const;
    QString getServerDisplayName(const QuickServer &server) const;
    Q_INVOKABLE QString getServerDisplayName(const QVariant &server) const;
    QString debugServerList() const;
    static bool isValidServer(const QuickServer &server);
    QCoro::Task<> autoSelectDefaultServer();

    // Nearest-server search, public for its tests.
    struct RankedServer {
        QuickServer server;
        int index = 0;
        double distanceKm = 0;
    };
    QCoro::Task<std::optional<RankedServer>> _findNearestServerByDistance(double latitude, double longitude);
    QCoro::Task<std::optional<GeoPoint>> _getCountryCoordinatesDynamic(const QString &country);
    static double _calculateDistance(double lat1, double lon1, double lat2, double lon2);

signals:
    void serverRefreshFinished();
    void quickServersChanged();
    void allServersChanged();
    // After either list or both changed, once both hold their new servers.
    void serverListsChanged();
    void isLoadingChanged();
    void hasErrorChanged();
    void errorMessageChanged();
    void selectedServerIndexChanged();
    void isAdminAuthenticatedChanged();
    void isInitializingAdminChanged();
    void isInitialSelectionChanged();

private:
    void _initializeServerController();
    void _loadCachedServers();
    void _setQuickTemporaryDefault();
    void _startBackgroundServerRefresh();
    void _startPeriodicServerFetch();
    QCoro::Task<> fetchOnce(quint64 ticket);
    QCoro::Task<> _fetchPublicServersOnly(quint64 ticket);
    QCoro::Task<> _initializeAdminService();
    // The valid, compatible servers of the records, and why any record was skipped.
    struct BuiltServers {
        QList<QuickServer> servers;
        QStringList skipped;
    };
    static BuiltServers buildServers(const QJsonArray &records);
    // On the background thread: a thousand records take longer than a frame.
    static QCoro::Task<QList<QuickServer>> buildInBackground(QJsonArray records);
    QCoro::Task<> _processServerResponse(QJsonValue body, quint64 ticket);
    QCoro::Task<> _processPublicServersOnly(QJsonValue body, quint64 ticket);
    void applyServers(QList<QuickServer> servers, quint64 ticket, bool publicPath);
    void _cacheServers();
    QCoro::Task<> cacheInBackground(QList<QuickServer> servers);
    void _setQuickDefaultFromFreshServers();
    void _startLocationBasedRefinement();
    void _handleServerFetchError(const QString &errorText);
    void hidePrivateServers();
    int defaultIndex() const;
    void selectAt(const QuickServer &server, int index);
    void setInitialSelectionDoneAfter(int delayMs);

    void setServers(QList<QuickServer> servers);
    void setIsLoading(bool value);
    void setHasError(bool value);
    void setErrorMessage(const QString &value);
    void setIsAdminAuthenticated(bool value);
    void setIsInitializingAdmin(bool value);
    void setIsInitialSelection(bool value);

    ApiService *_api = nullptr;
    StorageService *_storage = nullptr;
    AdminService *_adminService = nullptr;
    std::shared_ptr<CountryGeocoder> _geocoder;
    Hooks _hooks;
    QList<QuickServer> _quickServers;
    QList<QuickServer> _allServers;
    bool _isLoading = false;
    bool _hasError = false;
    QString _errorMessage;
    int _selectedServerIndex = kNoSelection;
    std::optional<VpnServer> _selectedServer;
    bool _isAdminAuthenticated = false;
    bool _isInitializingAdmin = false;
    bool _isInitialSelection = true;
    Timer *_periodicFetchTimer = nullptr;
    // Fetches may overlap: each request takes a ticket, and an answer older than the list on
    // show is dropped.
    quint64 _nextTicket = 0;
    quint64 _appliedTicket = 0;
    // Bumped whenever the selection is made; a nearest-server search that started before
    // no longer applies.
    quint64 _selectionGeneration = 0;
    QHash<QString, GeoPoint> _countryCoordinates;
    bool _closed = false;
};
