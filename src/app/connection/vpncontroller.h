#pragma once

#include "app/core/registrable.h"
#include "vpnstatus.h"
#include "vpnenvironment.h"

#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class Timer;
class WindowsKillSwitch;

// The one owner of the VPN connection: its state, the kill-switch setting and state, and the
// coin-paid free session; the server for the next connection it reads from the server list,
// which owns the selection (VpnEnvironment::selection). It drives the tunnel
// controller, waits for the tunnel to come up, registers the connection with the backend,
// watches the tunnel every 30 s, and takes everything down again on disconnect.
class VpnController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(VpnStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString currentConfig READ currentConfig NOTIFY currentConfigChanged)
    Q_PROPERTY(QString serverName READ serverName NOTIFY serverNameChanged)
    Q_PROPERTY(QString connectionDelay READ connectionDelay NOTIFY connectionDelayChanged)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY isInitializedChanged)
    Q_PROPERTY(bool isWindowsInitialized READ isWindowsInitialized NOTIFY isInitializedChanged)
    Q_PROPERTY(bool isKillSwitchEnabled READ isKillSwitchEnabled WRITE setKillSwitchEnabled NOTIFY isKillSwitchEnabledChanged)
    Q_PROPERTY(bool isKillSwitchActive READ isKillSwitchActive NOTIFY isKillSwitchActiveChanged)
    Q_PROPERTY(QString killSwitchStatus READ killSwitchStatus NOTIFY killSwitchStatusChanged)
    Q_PROPERTY(QVariant selectedServer READ selectedServerValue NOTIFY selectedServerChanged)
    Q_PROPERTY(QString selectedConfig READ selectedConfig NOTIFY selectedConfigChanged)
    Q_PROPERTY(QString selectedServerInfo READ selectedServerInfo NOTIFY selectedServerChanged)
    Q_PROPERTY(bool isFreeSessionActive READ isFreeSessionActive NOTIFY isFreeSessionActiveChanged)
    Q_PROPERTY(int freeSessionRemainingSeconds READ freeSessionRemainingSeconds NOTIFY freeSessionRemainingSecondsChanged)
    Q_PROPERTY(bool isConnectable READ isConnectable NOTIFY statusChanged)
    Q_PROPERTY(bool hasServerSelected READ hasServerSelected NOTIFY selectedConfigChanged)

public:
    static constexpr int kSessionCoins = 50;
    static constexpr int kFreeSessionSeconds = 600;
    static constexpr int kEstablishmentChecks = 10;
    // Check n of the establishment wait comes n times this long after the one before.
    static constexpr std::chrono::seconds kEstablishmentStep{2};
    // A status poll that got no answer about the adapter asks again this soon.
    static constexpr std::chrono::seconds kAdapterRecheck{5};
    // How long the poll waits for the adapter query before taking it as no answer (the routes
    // are asked then, so a slow PowerShell costs a route read, not a drop).
    static constexpr std::chrono::seconds kAdapterQueryLimit{5};

    explicit VpnController(std::unique_ptr<VpnEnvironment> environment, QObject *parent = nullptr);
    ~VpnController() override;

    void onInit() override;
    void onClose() override;

    // Operations (none raises).
    QCoro::Task<> toggleConnection();
    QCoro::Task<> connect();
    QCoro::Task<> disconnect();
    QCoro::Task<> attemptConnection();
    // The server list owns the selection: this changes it there (none clears it), and the
    // connection takes the change up.
    void setSelectedServer(std::optional<VpnServer> server);
    // The selection changed (previous: the one before): the views, the server name and the
    // configuration in use follow it.
    void followSelectedServer(const std::optional<VpnServer> &previous);

    // Entry points for the views: each starts its operation and returns at once (failures are
    // logged); status tells how it goes.
    // The slider's hand-off to the access gate, to connect or to disconnect.
    Q_INVOKABLE void startConnectionAttempt();
    Q_INVOKABLE void startToggleConnection();
    Q_INVOKABLE void startDisconnect();
    // The next connection has no server.
    Q_INVOKABLE void clearSelectedServer();
    // What became of a change of the kill-switch setting.
    enum class KillSwitchChange {
        Applied,  // the firewall does what the setting says
        Failed,   // on: the block could not be put in force (the setting is off again);
                  // off: the block could not be lifted (the setting is on again, and the
                  // failure was reported)
        Overtaken // switched off again while the block went into force: that change lifts it
    };
    // The settings switch: stores the setting. On while connected puts the block in force for
    // that connection; off lifts the block whenever it is in force or on its way, whatever
    // the state of the connection.
    QCoro::Task<KillSwitchChange> applyKillSwitchSetting(bool enabled);
    // Before the client ends or the services restart, in two steps that the caller bounds
    // one by one, the block first. shutDownKillSwitch stops every timer, stops a connect
    // under way at its next step and lifts the kill switch's block; shutDownTunnel then undoes
    // what the tunnel changed on the machine (routes, DNS, registry record, sing-box) and
    // sets disconnected. The backend session is left to expire. Neither raises.
    QCoro::Task<> shutDownKillSwitch();
    QCoro::Task<> shutDownTunnel();
    // The settings screen's switch flipped to on (see KillSwitchSetting); started without waiting.
    Q_INVOKABLE void switchKillSwitch(bool on);

    VpnStatus status() const { return _status; }
    QString statusText() const { return Vpn::statusText(_status); }
    const QString &currentConfig() const { return _currentConfig; }
    const QString &serverName() const { return _serverName; }
    const QString &connectionDelay() const { return _connectionDelay; }
    bool isInitialized() const { return _isInitialized; }
    bool isWindowsInitialized() const { return _isWindowsInitialized; }
    bool isKillSwitchEnabled() const { return _isKillSwitchEnabled; }
    void setKillSwitchEnabled(bool enabled);
    bool isKillSwitchActive() const;
    QString killSwitchStatus() const;
    std::optional<VpnServer> selectedServer() const;
    QString selectedConfig() const;
    bool isFreeSessionActive() const { return _isFreeSessionActive; }
    int freeSessionRemainingSeconds() const { return _freeSessionRemainingSeconds; }
    QString selectedServerInfo() const;
    bool isConnectable() const;
    bool hasServerSelected() const;
    bool isStatusPolling() const;

    WindowsKillSwitch &killSwitch() { return *_killSwitch; }
    // Sets the state; the tunnel controller also reports a failed or timed-out start here.
    void setStatus(VpnStatus status);

signals:
    void statusChanged(VpnStatus status);
    void currentConfigChanged(const QString &config);
    void serverNameChanged();
    void connectionDelayChanged();
    void isInitializedChanged();
    void isKillSwitchEnabledChanged(bool enabled);
    void isKillSwitchActiveChanged();
    void killSwitchStatusChanged();
    void selectedServerChanged();
    void selectedConfigChanged(const QString &config);
    void isFreeSessionActiveChanged();
    void freeSessionRemainingSecondsChanged();

private:
    QCoro::Task<> initAsync();
    QCoro::Task<> initializeWindows();
    QCoro::Task<> adoptRunningTunnel();
    QCoro::Task<> connectWindows(quint64 attempt);
    QCoro::Task<> disconnectWindows();
    // The first and last steps of every tear-down: waits of the connection stop, the free
    // session ends, the state passes through disconnecting to disconnected.
    void startTearDown(const QString &freeSessionEnd);
    void finishTearDown();
    QCoro::Task<> endBackendSession();
    // The poll found the tunnel gone while connected: everything but the kill switch is
    // taken down, as a disconnect does, but the tunnel's changes before the backend session.
    QCoro::Task<> takeDownDroppedTunnel();
    // Lifts the block (after an enable still running); a lift that fails is reported and the
    // setting shows on again. False when the block is still in force.
    QCoro::Task<bool> liftKillSwitch();
    QCoro::Task<bool> waitForVpnEstablishmentAndUpdateStatus(quint64 attempt);
    // The tunnel did not come up: everything is taken down and the user told.
    QCoro::Task<> giveUpEstablishment();
    // sing-box ended while the tunnel was up.
    void onTunnelEnded();
    QCoro::Task<> registerFromWait();
    // attempt: the connection it registers; an answer for one that ended is not acted on.
    QCoro::Task<> registerConnection(quint64 attempt, QString city, QString countryName, QString ip, qint64 serverId);
    QCoro::Task<> handleConnectionRegistrationFailure();
    QCoro::Task<> connectWithCoins();
    QCoro::Task<> checkVpnStatus();
    QCoro::Task<bool> isWindowsTunServiceRunning();
    bool isVpnTrulyEstablished() const;
    void startStatusPolling();
    void stopStatusPolling();
    void triggerNetworkRefreshOnEstablishment();
    void triggerNetworkRefreshOnDisconnection();
    void triggerNetworkRefreshOnServerSwitch();
    void forceNetworkRefresh(const QString &label);
    void onCurrentConfigChanged(const QString &config);
    void startFreeSessionTimer();
    void endFreeSession();
    void clearFreeSession();
    void setCurrentConfig(const QString &config);
    void setServerName(const QString &name);
    void setConnectionDelay(const QString &delay);
    void setInitialized(bool initialized);
    qint64 selectedServerId() const;
    QVariant selectedServerValue() const;

    std::unique_ptr<VpnEnvironment> _environment;
    WindowsKillSwitch *_killSwitch;
    VpnStatus _status = VpnStatus::Disconnected;
    QString _currentConfig;
    QString _previousConfig;
    QString _serverName = QStringLiteral("Unknown");
    QString _connectionDelay = QStringLiteral("0ms");
    bool _isInitialized = false;
    bool _isWindowsInitialized = false;
    bool _isKillSwitchEnabled = false;
    // The server the running tunnel was started for, which the kill switch lets through.
    std::optional<QString> _tunnelServerIp;
    VmessLink::Link _tunnelLink;
    bool _isFreeSessionActive = false;
    int _freeSessionRemainingSeconds = 0;
    bool _networkRefreshTriggered = false;
    Timer *_freeSessionTimer = nullptr;
    Timer *_statusPollingTimer = nullptr;
    bool _adapterRecheckPending = false; // a poll without an answer asks again soon, once
    // Bumped by every connect and disconnect, so a wait that belongs to an earlier
    // connection never brings a torn-down one back.
    quint64 _attempt = 0;
    bool _coinConnectInProgress = false;
};
