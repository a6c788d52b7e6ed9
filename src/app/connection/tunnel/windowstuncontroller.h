#pragma once

#include "app/core/registrable.h"
#include "tunconnectionstatus.h"
#include "wintunservice.h"
#include "tunroutes.h"
#include "tunneljournal.h"
#include "tunscripts.h"
#include "vmesslink.h"
#include "platform/commandrunner.h"

#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// Brings the tunnel up and down: sing-box on a TUN adapter, two half-default routes into
// it, a host route to the server through the previous gateway, static interface DNS, and a
// registry record so that a later start can undo what a dead client left.
class WindowsTunController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(TunConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool isServiceReady READ isServiceReady NOTIFY isServiceReadyChanged)
    Q_PROPERTY(QString interfaceName READ interfaceName NOTIFY interfaceNameChanged)
    Q_PROPERTY(QString serverName READ serverName NOTIFY serverNameChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    static constexpr std::chrono::milliseconds connectionLimit{30000};
    // The pause after naming the adapter, and the checks that sing-box still runs before the
    // connection counts as ready.
    static constexpr std::chrono::milliseconds settleAfterNaming{500};
    static constexpr int readinessChecks = 8;
    static constexpr std::chrono::milliseconds readinessCheckInterval{1000};

    explicit WindowsTunController(QObject *parent = nullptr);
    ~WindowsTunController() override;

    // True when the tunnel is up. Never raises. Only a dotted IPv4 server address is used.
    QCoro::Task<bool> connectTunVPN(VmessLink::Link vmessLink, std::optional<QString> serverIp);
    // Takes everything down; completes without raising.
    QCoro::Task<> disconnectTunVPN();
    // The close step for an owner that goes (the client ends, the services restart), awaited
    // to its end: an attempt under way stops and undoes its changes, then the routes and the
    // record are restored and the tunnel is taken down. Completes without raising.
    QCoro::Task<> shutDown();
    // A tunnel an earlier run left up with its routes becomes this run's: its disconnect, a
    // drop or the close puts back what the registry record says, as the start-up check does.
    QCoro::Task<> adoptLeftoverTunnel();
    // A sing-box an earlier run left running and this run did not take over is ended, and
    // the routes into its tunnel go with it.
    QCoro::Task<> endLeftoverTunnel();

    // The start-up check of the registry record, then the driver library.
    void onInit() override;
    void onClose() override;

    TunConnectionStatus connectionStatus() const { return _connectionStatus; }
    bool isServiceReady() const { return _isServiceReady; }
    QString interfaceName() const { return _interfaceName; }
    QString serverName() const { return _serverName; }
    QString errorMessage() const { return _errorMessage; }

    WinTunService &winTunService() { return _winTunService; }
    std::optional<QString> originalGateway() const { return _originalGateway; }
    // Changes of this client are on the machine and not yet put back.
    bool routesModified() const { return _changes.has_value(); }
    std::optional<QString> serverIp() const { return _serverIp; }
    DnsSettings originalDns() const { return _changes ? _changes->savedDns : DnsSettings{}; }
    std::optional<QString> configPath() const { return _configPath; }

    static QString singBoxPath();

    // Run by onInit without waiting; callers that need it done (tests) await these.
    QCoro::Task<> initializeTunService();
    QCoro::Task<bool> checkAndCleanupOrphanedRoutes();

signals:
    void connectionStatusChanged();
    void isServiceReadyChanged();
    void interfaceNameChanged();
    void serverNameChanged();
    void errorMessageChanged();
    // The 30 s limit passed; the connection state machine sets itself disconnected.
    void connectionTimedOut();
    // sing-box ended while the tunnel was up.
    void tunnelEnded();

private:
    struct Attempt;

    QCoro::Task<bool> executeConnection(std::shared_ptr<Attempt> attempt, VmessLink::Link vmessLink,
                                        std::optional<QString> serverIp);
    QCoro::Task<> performPreflightChecks();
    QCoro::Task<bool> isRunningAsAdmin();
    void saveTunConfig(const std::optional<QString> &serverIp, const VmessLink::Link &vmessLink);
    QCoro::Task<> startV2RayTun();
    QCoro::Task<> waitForTunInterface(std::shared_ptr<Attempt> attempt);
    QCoro::Task<> captureOriginalGateway();
    // With the journal's turn: what an earlier connection or run left goes back first, then
    // the record of this connection's changes is written, then the routes and DNS are set.
    QCoro::Task<> setupWindowsRoutes(std::shared_ptr<Attempt> attempt, std::optional<QString> routedIp);
    // With the journal's turn: what this controller and the record name put back; what the
    // machine does not read as back stays this controller's to put back.
    QCoro::Task<> restoreRoutesAndRecord();
    // What this controller still has to put back (nothing changed when none).
    TunnelJournal::Changes pendingChanges() const;
    void keepWhatIsLeft(const TunnelJournal::Restored &restored);
    void forgetChanges();
    QCoro::Task<> takeDown();
    // What a tunnel an earlier run left has changed becomes this run's to put back: the
    // record's host routes and saved DNS; without a record the half-default routes alone.
    void takeOver(const std::optional<TunnelJournal::Changes> &record);
    // Half-default routes into the tunnel while this run has no changes of its own lead to
    // a sing-box an earlier run left: they are recorded and taken over before anything ends
    // that sing-box. False when the route table or the record cannot be read: then no
    // sing-box may be ended by its image name, or its routes could stay behind it unrecorded.
    QCoro::Task<bool> takeOverLeftoverRoutes();
    void stopSingBox();
    void deleteConfigFile();
    void onSingBoxFinished(int exitCode);

    void setConnectionStatus(TunConnectionStatus status);
    void setServiceReady(bool ready);
    void setInterfaceName(const QString &name);
    void setServerName(const QString &name);
    void setErrorMessage(const QString &message);

    TunConnectionStatus _connectionStatus = TunConnectionStatus::Disconnected;
    bool _isServiceReady = false;
    QString _interfaceName;
    QString _serverName;
    QString _errorMessage;

    WinTunService _winTunService;
    std::optional<QString> _originalGateway;
    std::optional<QString> _serverIp;
    // Everything this controller knows is changed and not yet put back: this run's routes and
    // DNS, and what an earlier connection or run left; as the record names it.
    std::optional<TunnelJournal::Changes> _changes;
    std::unique_ptr<RunningProcess> _singBoxProcess;
    std::optional<QString> _configPath;
    std::shared_ptr<Attempt> _attempt; // the latest connection attempt
};
