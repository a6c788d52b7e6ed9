/*
 * Drives the user's VPN connection: it checks the selection, may spend coins, starts the tunnel
 * through the environment's tunnel controller, waits for the tunnel to report itself up, registers
 * the session with the backend, polls for drops, and takes everything down again. The counter
 * _attempt ties each asynchronous step to the operation that started it. connect raises the
 * counter, and so does every tear-down path, so a step that resumes after an await compares its
 * saved value and stops once another operation has taken over. After each await, the coroutines
 * check a QPointer and stop if this controller is gone.
 */
#include "vpncontroller.h"

#include "killswitchsetting.h"
#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/tasks.h"
#include "app/core/appconstants.h"
#include "app/core/appviews.h"
#include "app/connection/tunnel/sharelinkreader.h"
#include "app/connection/tunnel/vmesslink.h"
#include "platform/commandrunner.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "app/connection/killswitch/windowskillswitch.h"

#include <QDir>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

// Builds a notice and shows it in the current views. framed defaults to true; the coin,
// free-session and registration notices pass false.
void notify(const QString &title, const QString &text, const QColor &background, int durationMs, bool framed = true) {
    Notice notice;
    notice.title = title;
    notice.text = text;
    notice.background = background;
    notice.durationMs = durationMs;
    if (framed)
        notice.frame();
    AppViews::current().showNotice(notice);
}

// The text the "Connection Failed" notice shows for a failure's text; first match wins.
QString connectionFailureText(const QString &failure) {
    // Each needle is matched as a case-sensitive substring, in table order. So "Connection
    // timeout" reaches the "timeout" row and shows the network text, while "Network down" matches
    // nothing (capital N) and is shown as it stands.
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("permission"), QStringLiteral("VPN permission required. Please allow VPN access.")},
        {QStringLiteral("initialized"), QStringLiteral("VPN service not ready. Please restart the app.")},
        {QStringLiteral("network"), QStringLiteral("Network error. Check server availability.")},
        {QStringLiteral("timeout"), QStringLiteral("Network error. Check server availability.")},
        {QStringLiteral("parse"), QStringLiteral("Invalid server configuration. Please select another server.")},
        {QStringLiteral("configuration"), QStringLiteral("Invalid server configuration. Please select another server.")},
        {QStringLiteral("No server"), QStringLiteral("Please select a server first.")},
    };
    for (const auto &[needle, text] : table)
        if (failure.contains(needle))
            return text;
    return failure;
}

// Runs taskkill /F /IM once for each image name. The try covers the whole loop, so a throw on the
// first image skips the second one and is only logged.
QCoro::Task<> killAllV2RayProcesses() {
    try {
        QStringList images;
        images << QStringLiteral("v2ray.exe") << QStringLiteral("v2ray-core.exe");
        for (const QString &image : images) {
            QStringList arguments;
            arguments << QStringLiteral("/F") << QStringLiteral("/IM") << image;
            co_await Platform::commands().run(QStringLiteral("taskkill"), arguments);
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Process cleanup error (may be normal): ") + errorText(error));
    }
}

} // namespace

// The kill switch is a child of this controller. Its two change signals are forwarded as this
// controller's own, so the views bind to them here.
VpnController::VpnController(std::unique_ptr<VpnEnvironment> environment, QObject *parent)
    : Registrable(parent), _environment(std::move(environment)), _killSwitch(new WindowsKillSwitch(this)) {
    QObject::connect(_killSwitch, &WindowsKillSwitch::isActiveChanged, this, &VpnController::isKillSwitchActiveChanged);
    QObject::connect(_killSwitch, &WindowsKillSwitch::statusChanged, this, &VpnController::killSwitchStatusChanged);
}

VpnController::~VpnController() = default;

// Both handlers hold a QPointer because the environment may call them after this controller is
// gone. A timeout only sets the status to Disconnected, while a tunnel end lets onTunnelEnded
// decide by the current status. Start-up then runs detached.
void VpnController::onInit() {
    _environment->setTunnelTimeoutHandler([self = QPointer(this)] {
        if (self)
            self->setStatus(VpnStatus::Disconnected);
    });
    _environment->setTunnelEndedHandler([self = QPointer(this)] {
        if (self)
            self->onTunnelEnded();
    });
    spawn(initAsync(), QStringLiteral("[HALVOVPN] start-up"));
}

QCoro::Task<> VpnController::initAsync() {
    QPointer self(this);
    // Firewall rules and blocked profiles left by an earlier run go before anything else.
    co_await _killSwitch->panicCleanup();
    if (!self)
        co_return;
    // The two connections form a chain: a new non-empty selected config sets the current config,
    // whose change reaches onCurrentConfigChanged. A selected config that becomes empty is
    // ignored, so the current config keeps its last non-empty value.
    spawn(initializeWindows(), QStringLiteral("[HALVOVPN] Windows initialisation"));
    QObject::connect(this, &VpnController::currentConfigChanged, this, &VpnController::onCurrentConfigChanged);
    QObject::connect(this, &VpnController::selectedConfigChanged, this, [this](const QString &config) {
        if (config.isEmpty())
            return;
        logLine(QStringLiteral("🔄 [VPN] Selected server config changed"));
        setCurrentConfig(config);
    });
}

// Checks for administrator rights and for the working folder. On failure it clears both
// initialised flags and shows the reason. On success it schedules adoption of a tunnel left by an
// earlier run. connect runs this again while the flags are clear.
QCoro::Task<> VpnController::initializeWindows() {
    QPointer self(this);
    QString failure;
    QString reason; // the failure as the user reads it, without the "Exception: " of the logs
    try {
        if (!co_await WindowsKillSwitch::isRunningAsAdmin())
            throw AppError(QStringLiteral("Administrator privileges required for VPN operations"));
        if (!QDir().mkpath(Platform::folders().documentsDir() + QStringLiteral("/HalvoVPN/v2ray")))
            throw AppError(QStringLiteral("Cannot create the VPN working folder"));
    } catch (const AppError &error) {
        // An AppError supplies separate texts for the log and for the user; any other exception
        // supplies one text used for both.
        failure = error.text();
        reason = error.message();
    } catch (const std::exception &error) {
        failure = errorText(error);
        reason = failure;
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setInitialized(false);
        logLine(QStringLiteral("❌ [HALVOVPN] Failed to initialize Windows VPN: ") + failure);
        notify(QStringLiteral("Windows VPN Error"), QStringLiteral("Failed to initialize Windows VPN: ") + reason,
               NoticeColors::error, 3000);
        co_return;
    }
    setInitialized(true);
    logLine(QStringLiteral("✅ [HALVOVPN] Windows VPN initialized"));
    // Adoption starts one second after set-up succeeds and runs detached from it.
    Clock::current().schedule(1s, this, [this] { spawn(adoptRunningTunnel(), QStringLiteral("[HALVOVPN] adoption")); });
}

QCoro::Task<> VpnController::adoptRunningTunnel() {
    QPointer self(this);
    if (_status != VpnStatus::Disconnected)
        co_return;
    // A connect or disconnect meanwhile owns the tunnel from then on.
    const quint64 attempt = _attempt;
    // Called after each await, so it reads the counter and status as they are then. A connect,
    // disconnect or shut-down in between has raised the counter and ends the adoption.
    const auto stillIdle = [&] { return self && attempt == _attempt && _status == VpnStatus::Disconnected; };
    const bool running = co_await isWindowsTunServiceRunning();
    if (!stillIdle() || !running)
        co_return;
    // Starts as false, so when no tunnel controller exists yet, an adapter found up counts as
    // having no routes and goes to the leftover stop at the end. Only a tunnel controller can
    // answer true, or leave the answer unknown.
    std::optional<bool> routed = false;
    if (VpnTunnel *tunnel = _environment->tunnel())
        routed = co_await tunnel->routesInPlace();
    if (!stillIdle())
        co_return;
    if (!routed) {
        // Neither taken over nor ended: the take-down that ends it takes its routes along.
        logLine(QStringLiteral("⚠️ [HALVOVPN] Tunnel adapter found, its routes unknown - leaving it as it is"));
        co_return;
    }
    if (*routed) {
        co_await _environment->ensureTunnel()->adoptLeftover();
        if (!stillIdle())
            co_return;
        // An adopted tunnel is shown as connected and watched by the same poll as a new
        // connection. No backend registration is made on this path.
        setStatus(VpnStatus::Connected);
        startStatusPolling();
        logLine(QStringLiteral("✅ [HALVOVPN] Windows VPN reconnected from previous session"));
        co_return;
    }
    // The start-up clean-up already took its routes away: traffic no longer goes through
    // this tunnel, so it is not shown as connected.
    logLine(QStringLiteral("⚠️ [HALVOVPN] Tunnel adapter found without its routes - stopping the leftover sing-box"));
    co_await _environment->ensureTunnel()->stopLeftoverProcess();
}

// The server checks apply only when about to connect; from Connected a toggle always disconnects.
// isConnectable rejects the transitional states, so a toggle while connecting or disconnecting
// does nothing.
QCoro::Task<> VpnController::toggleConnection() {
    if (_status == VpnStatus::Disconnected) {
        if (!hasServerSelected()) {
            notify(QStringLiteral("No Server Selected"),
                   QStringLiteral("Please select a server from the Quick Servers section first"), NoticeColors::warning, 3000);
            co_return;
        }
        if (!VmessLink::isShareLink(selectedConfig())) {
            notify(QStringLiteral("Invalid Server Configuration"),
                   QStringLiteral("Selected V2Ray server has invalid configuration. Please select another server."),
                   NoticeColors::error, 3000);
            co_return;
        }
    }
    if (!isConnectable())
        co_return;
    if (_status == VpnStatus::Disconnected)
        co_await connect();
    else
        co_await disconnect();
}

QCoro::Task<> VpnController::connect() {
    QPointer self(this);
    // This connect's number. Any later connect or tear-down raises the counter, which is how every
    // step below tells that it no longer owns the connection.
    const quint64 attempt = ++_attempt;
    _networkRefreshTriggered = false;
    QString failure;
    try {
        if (!_isWindowsInitialized)
            co_await initializeWindows();
        if (!self)
            co_return;
        if (selectedConfig().isEmpty())
            throw AppError(QStringLiteral("No server configuration available. Please select a server first."));
        // Read before connectWindows starts the tunnel, so these values describe the network the
        // machine used beforehand. They are handed to the registration further down.
        QString ip, countryName, city;
        if (VpnNetwork *network = _environment->network())
            if (const auto location = network->currentNetwork()) {
                ip = location->ip;
                countryName = location->countryName;
                city = location->city;
            }
        co_await connectWindows(attempt);
        if (!self)
            co_return;
        // Polling starts before the wait. checkVpnStatus returns unless the status is Connected,
        // so the poll only acts once the wait has confirmed the tunnel.
        startStatusPolling();
        const bool up = co_await waitForVpnEstablishmentAndUpdateStatus(attempt);
        if (!self || !up || attempt != _attempt)
            co_return;
        if (const std::optional<VpnServer> selected = selectedServer(); _status == VpnStatus::Connected && selected) {
            const qint64 serverId = selectedServerId();
            // An id of 0 means no selection or an id that is not a number (see selectedServerId).
            // The raw id is logged in that case.
            if (serverId != 0)
                spawn(registerConnection(attempt, city, countryName, ip, serverId), QStringLiteral("[VPN] registration"));
            else
                logLine(QStringLiteral("⚠️ [VPN] Invalid server ID: %1, skipping connection tracking").arg(selected->id));
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self || failure.isEmpty())
        co_return;
    logLine(QStringLiteral("❌ [HALVOVPN] Connection failed: ") + failure);
    if (attempt != _attempt)
        co_return; // a disconnect took over while this connect ran
    setStatus(VpnStatus::Disconnected);
    // For example, "Windows TUN VPN error: Connection timeout" contains "timeout", so the notice
    // shows the network-error text.
    notify(QStringLiteral("Connection Failed"), connectionFailureText(failure), NoticeColors::error, 4000);
}

// Starts the tunnel for one attempt. Each await is followed by a check of the QPointer and of the
// counter. A moved counter throws "Connection cancelled" so that the shared failure path below
// runs. Any failure is logged, undone and thrown again, wrapped, so that connect sees it.
QCoro::Task<> VpnController::connectWindows(quint64 attempt) {
    QPointer self(this);
    logLine(QStringLiteral("🚀 [HALVOVPN] Starting Windows TUN connection..."));
    QString failure;
    try {
        if (!_environment->tunnel()) {
            logLine(QStringLiteral("🔧 [HALVOVPN] Initializing Windows TUN controller..."));
            _environment->ensureTunnel();
        }
        const std::optional<VpnServer> selected = selectedServer();
        const VmessLink::Link link = selected ? selected->link : VmessLink::Link();
        // A missing or malformed link throws before Connecting is set, so the failure path finds
        // the status still as the caller left it.
        if (link.text.isEmpty() || !link.isShareLink())
            throw AppError(QStringLiteral("Invalid V2Ray configuration for Windows TUN"));
        try {
            // A remark that cannot be read only changes the name shown; the connection goes on
            // with a generic name.
            setServerName(ShareLinkReader::readVmess(link).remark);
        } catch (const std::exception &error) {
            logLine(QStringLiteral("⚠️ [HALVOVPN] Config parsing failed: ") + errorText(error));
            setServerName(QStringLiteral("Windows TUN Server"));
        }
        setStatus(VpnStatus::Connecting);
        _networkRefreshTriggered = false;
        const std::optional<QString> serverIp = selected ? std::optional<QString>(selected->ip) : std::nullopt;
        // Kept so that applyKillSwitchSetting can apply a kill switch switched on later against
        // this same server and link.
        _tunnelServerIp = serverIp;
        _tunnelLink = link;
        if (attempt != _attempt)
            throw AppError(QStringLiteral("Connection cancelled"));
        // The block goes into force before the tunnel starts, so no traffic leaves outside the
        // tunnel while it comes up.
        if (_isKillSwitchEnabled) {
            co_await _killSwitch->enable(serverIp, link);
            if (!self)
                co_return;
            // Switched off while the block went into force: it goes again at once.
            if (!_isKillSwitchEnabled)
                co_await liftKillSwitch();
        }
        if (!self)
            co_return;
        if (attempt != _attempt)
            throw AppError(QStringLiteral("Connection cancelled"));
        if (!co_await _environment->ensureTunnel()->connectTunVPN(link, serverIp))
            throw AppError(QStringLiteral("TUN VPN connection failed - controller returned false"));
        if (!self)
            co_return;
        if (attempt != _attempt)
            throw AppError(QStringLiteral("Connection cancelled"));
        setStatus(VpnStatus::Establishing);
        logLine(QStringLiteral("⏳ [HALVOVPN] Status set to ESTABLISHING - verifying real connection..."));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self || failure.isEmpty())
        co_return;
    logLine(QStringLiteral("❌ [HALVOVPN] Windows TUN connection failed: ") + failure);
    // Only the current attempt resets the status. A newer connect or disconnect owns the status by
    // now.
    if (attempt == _attempt) {
        setStatus(VpnStatus::Disconnected);
        setConnectionDelay(QStringLiteral("0ms"));
    }
    // Runs whether or not this attempt is still current. The tunnel is disconnected only while
    // this controller still exists. The throw then reaches connect, which shows the notice only
    // for a current attempt.
    if (_killSwitch->isInForceOrPending())
        co_await liftKillSwitch();
    if (VpnTunnel *tunnel = self ? _environment->tunnel() : nullptr)
        co_await tunnel->disconnectTunVPN();
    throw AppError(QStringLiteral("Windows TUN VPN error: ") + failure);
}

// Check n first sleeps kEstablishmentStep × n, so the pauses grow. With three checks, the total
// wait is 1 + 2 + 3 = 6 steps. The wait returns false early once the status leaves Establishing or
// the counter moves, because a disconnect has taken over.
QCoro::Task<bool> VpnController::waitForVpnEstablishmentAndUpdateStatus(quint64 attempt) {
    QPointer self(this);
    for (int check = 1; check <= kEstablishmentChecks; ++check) {
        co_await Clock::current().sleep(kEstablishmentStep * check);
        if (!self || attempt != _attempt || _status != VpnStatus::Establishing) {
            logLine(QStringLiteral("ℹ️ [HALVOVPN] Establishment wait ended: the connection was taken down"));
            co_return false;
        }
        if (isVpnTrulyEstablished()) {
            setStatus(VpnStatus::Connected);
            setConnectionDelay(QStringLiteral("<50ms"));
            // Awaited before the refresh. The counter is checked again afterwards, since a
            // disconnect may have run during the registration.
            co_await registerFromWait();
            if (!self || attempt != _attempt)
                co_return false;
            triggerNetworkRefreshOnEstablishment();
            co_return true;
        }
        logLine(QStringLiteral("⏳ [HALVOVPN] VPN not fully established yet. UI still shows establishing..."));
    }
    // Never shown as connected: the tunnel controller does not report the tunnel up.
    logLine(QStringLiteral("❌ [HALVOVPN] VPN tunnel did not come up after %1 checks - disconnecting").arg(kEstablishmentChecks));
    co_await giveUpEstablishment();
    co_return false;
}

// Used both when the wait runs out and when the tunnel ends before being confirmed. The disconnect
// raises the counter, so a wait still running stops at its next check.
QCoro::Task<> VpnController::giveUpEstablishment() {
    QPointer self(this);
    co_await disconnect();
    if (self)
        notify(QStringLiteral("Connection Failed"),
               QStringLiteral("The VPN tunnel could not be established. Please try again or select another server."),
               NoticeColors::error, 4000);
}

void VpnController::onTunnelEnded() {
    // Once connected, the poll finds the tunnel gone; before that no wait has to run out.
    if (_status != VpnStatus::Connecting && _status != VpnStatus::Establishing)
        return;
    logLine(QStringLiteral("❌ [HALVOVPN] sing-box ended before the tunnel was confirmed - disconnecting"));
    spawn(giveUpEstablishment(), QStringLiteral("[HALVOVPN] establishment failure"));
}

// Registers only when a tracking object exists and has no backend session yet. It uses the network
// recorded before the tunnel came up, because the current one is the tunnel's. It needs a positive
// server id and a non-empty IP. Errors are only logged, and the connection stays up.
QCoro::Task<> VpnController::registerFromWait() {
    VpnTracking *tracking = _environment->tracking();
    if (!tracking)
        co_return;
    if (tracking->hasBackendSession()) {
        logLine(QStringLiteral("ℹ️ [VPN] Backend session already active"));
        co_return;
    }
    logLine(QStringLiteral("🔗 [VPN] Connected but no backend session - registering now..."));
    QString ip, countryName, city;
    if (VpnNetwork *network = _environment->network())
        if (const auto location = network->networkBeforeTunnel()) {
            ip = location->ip;
            countryName = location->countryName;
            city = location->city;
        }
    const qint64 serverId = selectedServerId();
    if (serverId <= 0 || ip.isEmpty()) {
        logLine(QStringLiteral("⚠️ [VPN] Invalid server ID or IP, skipping backend registration"));
        co_return;
    }
    try {
        co_await tracking->registerConnection(city, countryName, ip, serverId, _serverName);
        logLine(QStringLiteral("✅ [VPN] Backend session registered successfully"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [VPN] Failed to register backend session: ") + errorText(error));
    }
}

// The parameters are taken by value because this coroutine runs detached and keeps its own copies.
// A registration that throws counts as not registered. A result that arrives after the counter
// moved is ignored.
QCoro::Task<> VpnController::registerConnection(quint64 attempt, QString city, QString countryName, QString ip,
                                                qint64 serverId) {
    QPointer self(this);
    VpnTracking *tracking = _environment->tracking();
    if (!tracking) {
        logLine(QStringLiteral("⚠️ [VPN] Connection tracking not available, connection stays unregistered"));
        co_return;
    }
    bool registered = false;
    try {
        const std::optional<VpnServer> selected = selectedServer();
        registered = co_await tracking->registerConnection(city, countryName, ip, serverId,
                                                           selected ? selected->name : _serverName);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [VPN] Connection registration error: ") + errorText(error));
    }
    if (!self)
        co_return;
    if (attempt != _attempt) {
        logLine(QStringLiteral("ℹ️ [VPN] Registration finished after the connection ended"));
        co_return;
    }
    if (registered) {
        logLine(QStringLiteral("✅ [VPN] Connection tracking started: %1, %2").arg(city, countryName));
        co_return;
    }
    // Only a registration that failed for the connection still current reaches this point, and it
    // ends that connection.
    co_await handleConnectionRegistrationFailure();
}

// Disconnects first and then shows the device-limit notice, unframed, for five seconds. Any error
// is only logged, because this runs detached.
QCoro::Task<> VpnController::handleConnectionRegistrationFailure() {
    QPointer self(this);
    try {
        logLine(QStringLiteral("❌ [VPN] Connection registration failed - disconnecting VPN"));
        co_await disconnect();
        if (!self)
            co_return;
        notify(QStringLiteral("Connection Registration Failed"),
               QStringLiteral("Could not register this connection. You may have reached your device limit. "
                              "Please disconnect another device and try again."),
               NoticeColors::error, 5000, false);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [VPN] Error in registration failure handler: ") + errorText(error));
    }
}

// Order: the counter is raised so that connects and waits stop; the backend session ends while the
// tunnel is still up; polling stops; the tunnel and the kill switch go. finishTearDown runs even
// after an error, so the status always ends up Disconnected.
QCoro::Task<> VpnController::disconnect() {
    QPointer self(this);
    try {
        startTearDown(QStringLiteral("⏹️ [VPN] Free session timer cleared due to manual disconnect"));
        co_await endBackendSession();
        if (!self)
            co_return;
        setStatus(VpnStatus::Disconnecting);
        stopStatusPolling();
        co_await disconnectWindows();
        if (!self)
            co_return;
        logLine(QStringLiteral("✅ [HALVOVPN] Disconnected successfully"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Disconnect error: ") + errorText(error));
    }
    if (self)
        finishTearDown();
}

// Shared by disconnect and the dropped-tunnel path. The given text is logged only when a free
// session was running.
void VpnController::startTearDown(const QString &freeSessionEnd) {
    ++_attempt;
    _networkRefreshTriggered = false;
    if (_isFreeSessionActive) {
        clearFreeSession();
        logLine(freeSessionEnd);
    }
    setStatus(VpnStatus::Disconnecting);
}

// Besides the final status, it refreshes the network view at once and again three seconds later.
void VpnController::finishTearDown() {
    setStatus(VpnStatus::Disconnected);
    setConnectionDelay(QStringLiteral("0ms"));
    triggerNetworkRefreshOnDisconnection();
}

// Pending registrations are dropped even when no session is active. An error on ending the session
// is only logged, so the tear-down goes on.
QCoro::Task<> VpnController::endBackendSession() {
    VpnTracking *tracking = _environment->tracking();
    if (!tracking)
        co_return;
    // A registration still waiting to settle or for its answer belongs to this connection too.
    tracking->abandonRegistrations();
    if (!tracking->hasActiveSession())
        co_return;
    logLine(QStringLiteral("🔗 [HALVOVPN] Disconnecting from backend tracking..."));
    try {
        co_await tracking->disconnect();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Connection tracking disconnect error: ") + errorText(error));
    }
}

QCoro::Task<> VpnController::takeDownDroppedTunnel() {
    QPointer self(this);
    startTearDown(QStringLiteral("⏹️ [VPN] Free session ended with the dropped tunnel"));
    stopStatusPolling();
    // The tunnel's close step first: routes, DNS and the record go back as they were before
    // sing-box, so the request that ends the backend session leaves through the network,
    // not into the dead tunnel.
    if (VpnTunnel *tunnel = _environment->tunnel())
        co_await tunnel->shutDown();
    if (!self)
        co_return;
    co_await endBackendSession();
    if (!self)
        co_return;
    // A block in force stays, which is what the kill switch is for: a disconnect, the
    // window's close, the controller's close or the next start lifts it.
    logLine(QStringLiteral("✅ [HALVOVPN] Dropped tunnel taken down"));
    finishTearDown();
}

QCoro::Task<> VpnController::disconnectWindows() {
    QPointer self(this);
    // Each step on its own: a tunnel that fails to stop must not keep the firewall blocked.
    try {
        if (VpnTunnel *tunnel = _environment->tunnel())
            co_await tunnel->disconnectTunVPN();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Windows TUN disconnection error: ") + errorText(error));
    }
    if (!self)
        co_return;
    if (_killSwitch->isInForceOrPending())
        co_await liftKillSwitch();
    // finishTearDown sets the same status again afterwards; setStatus ignores the repeat.
    if (self)
        setStatus(VpnStatus::Disconnected);
}

// True when the block is lifted. On failure the setting is switched back on, so the switch shows
// what is really in force.
QCoro::Task<bool> VpnController::liftKillSwitch() {
    QPointer self(this);
    const bool lifted = co_await _killSwitch->disable();
    if (!self || lifted)
        co_return lifted;
    // The block stays: the switch says so, and the next disconnect, close or start lifts it.
    setKillSwitchEnabled(true);
    AppViews::current().showNotice(Notice::make(QStringLiteral("Kill Switch"),
                                                QStringLiteral("Could not restore internet access. Please try again."),
                                                NoticeColors::error, 4000));
    co_return false;
}


// The flip runs detached from the caller.
void VpnController::switchKillSwitch(bool on) {
    spawn(KillSwitchSetting::flip(this, on), QStringLiteral("[HALVOVPN] Kill switch setting"));
}

// Outcomes: off with nothing in force, or on while not connected or already active, is Applied.
// Off with a block lifts it and returns Applied or Failed. On while connected applies the block
// now. This returns Overtaken if the switch was turned off in the meantime, or switches the
// setting back off and returns Failed on error.
QCoro::Task<VpnController::KillSwitchChange> VpnController::applyKillSwitchSetting(bool enabled) {
    QPointer self(this);
    setKillSwitchEnabled(enabled);
    if (!enabled) {
        if (!_killSwitch->isInForceOrPending())
            co_return KillSwitchChange::Applied;
        const bool lifted = co_await liftKillSwitch();
        co_return lifted ? KillSwitchChange::Applied : KillSwitchChange::Failed;
    }
    // Otherwise the setting takes effect at the next connection.
    if (_status != VpnStatus::Connected || _killSwitch->isActive())
        co_return KillSwitchChange::Applied;
    QString failure;
    try {
        logLine(QStringLiteral("🛡️ [HALVOVPN] Kill switch switched on while connected - applying it now"));
        co_await _killSwitch->enable(_tunnelServerIp, _tunnelLink);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return KillSwitchChange::Failed;
    if (!_isKillSwitchEnabled)
        co_return KillSwitchChange::Overtaken;
    if (!failure.isEmpty()) {
        logLine(QStringLiteral("❌ [HALVOVPN] Kill switch could not be applied: ") + failure);
        setKillSwitchEnabled(false);
        co_return KillSwitchChange::Failed;
    }
    co_return KillSwitchChange::Applied;
}

// True only when a tunnel controller exists and reports itself connected.
bool VpnController::isVpnTrulyEstablished() const {
    VpnTunnel *tunnel = _environment->tunnel();
    return tunnel && tunnel->isConnected();
}

namespace {

// Whether the tunnel's adapter is up; none when the query gives no answer.
QCoro::Task<std::optional<bool>> queryTunnelAdapter() {
    // Outcomes: exit code 0 with the adapter name and "Up" or "up" gives true; exit code 0
    // otherwise gives false; a non-zero exit with a not-found marker gives false; any other error
    // or exception gives no answer. The text matches are substring checks on the whole output.
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(
            QStringLiteral("Get-NetAdapter -Name \"*HalvoVPN-Tun*\" | Select-Object -Property Name, Status"));
        if (result.exitCode == 0) {
            const QString &out = result.stdOut;
            if ((out.contains(QLatin1String("HalvoVPN-Tun")) || out.contains(QLatin1String("halvovpn-tun"))) &&
                (out.contains(QLatin1String("Up")) || out.contains(QLatin1String("up")))) {
                logLine(QStringLiteral("✅ [HALVOVPN] HalvoVPN-Tun adapter found and CONNECTED on app restart"));
                co_return true;
            }
            // Listed as not up, or not listed: the adapter is known gone.
            logLine(QStringLiteral("ℹ️ [HALVOVPN] No active VPN connection detected"));
            co_return false;
        }
        logLine(QStringLiteral("ℹ️ [HALVOVPN] Adapter query failed: ") + result.stdErr.trimmed());
        // Get-NetAdapter fails when no adapter matches. Its class and error category read the
        // same in every language of the system.
        if (result.stdErr.contains(QLatin1String("MSFT_NetAdapter")) ||
            result.stdErr.contains(QLatin1String("ObjectNotFound"))) {
            logLine(QStringLiteral("ℹ️ [HALVOVPN] No active VPN connection detected"));
            co_return false;
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Service status check failed: ") + errorText(error));
    }
    co_return std::nullopt;
}

// The adapter query, bounded: one that hangs is no answer, and goes on unheard.
QCoro::Task<std::optional<bool>> tunnelAdapterUp() {
    // The shared slot outlives this coroutine. A query that finishes after the limit writes into
    // it, and nothing reads that answer.
    auto answer = std::make_shared<std::optional<bool>>();
    // Named before it is awaited: GCC 12 mishandles a lambda inside a co_await expression.
    QCoro::Task<> query = [](std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
        *into = co_await queryTunnelAdapter();
    }(answer);
    const bool inTime = co_await finishWithin(std::move(query), VpnController::kAdapterQueryLimit,
                                              QStringLiteral("[HALVOVPN] adapter query"));
    co_return inTime ? *answer : std::nullopt;
}

} // namespace

// This check waits for the query with no time limit. Only when the query gives no answer does the
// tunnel controller's own state decide.
QCoro::Task<bool> VpnController::isWindowsTunServiceRunning() {
    QPointer self(this);
    const std::optional<bool> adapterUp = co_await queryTunnelAdapter();
    if (!self)
        co_return false;
    if (adapterUp)
        co_return *adapterUp;
    // No answer about the adapter: the tunnel controller's own state decides.
    if (isVpnTrulyEstablished())
        co_return true;
    logLine(QStringLiteral("ℹ️ [HALVOVPN] No active VPN connection detected"));
    co_return false;
}

// Only one timer runs at a time, because the old one is deleted first. The interval is 30 s when a
// tunnel controller exists; otherwise it is 5 s while Establishing and 2 s in any other status.
// Each tick starts checkVpnStatus detached.
void VpnController::startStatusPolling() {
    delete _statusPollingTimer;
    _statusPollingTimer = new Timer(this);
    const bool tunnelRegistered = _environment->tunnel() != nullptr;
    QObject::connect(_statusPollingTimer, &Timer::timeout, this,
                     [this] { spawn(checkVpnStatus(), QStringLiteral("[HALVOVPN] status poll")); });
    if (tunnelRegistered) {
        _statusPollingTimer->start(30s);
        logLine(QStringLiteral("🔄 [HALVOVPN] Started Windows TUN status polling every 30 seconds"));
    } else {
        _statusPollingTimer->start(_status == VpnStatus::Establishing ? 5s : 2s);
    }
}

void VpnController::stopStatusPolling() {
    if (!_statusPollingTimer)
        return;
    delete _statusPollingTimer;
    _statusPollingTimer = nullptr;
    logLine(QStringLiteral("⏹️ [HALVOVPN] Stopped status polling"));
}

bool VpnController::isStatusPolling() const { return _statusPollingTimer && _statusPollingTimer->isActive(); }

// Outcome: an adapter reported up keeps the connection. An adapter reported down, or routes found
// gone, takes the tunnel down. With no answer, a tunnel controller that reports itself connected
// leads to a recheck, and one that does not leads to the take-down.
QCoro::Task<> VpnController::checkVpnStatus() {
    QPointer self(this);
    // Only a connection that stands is watched; one being made has its own wait.
    if (!_environment->tunnel() || _status != VpnStatus::Connected)
        co_return;
    // The answer belongs to the connection that asked: a disconnect or a new connect since
    // then makes it stale.
    const quint64 attempt = _attempt;
    std::optional<bool> adapterUp = co_await tunnelAdapterUp();
    const auto stale = [&] { return !self || attempt != _attempt || _status != VpnStatus::Connected; };
    if (stale())
        co_return;
    if (!adapterUp) {
        // No answer about the adapter: its routes tell, as Windows takes them away with it.
        std::optional<bool> routed;
        if (VpnTunnel *tunnel = _environment->tunnel())
            routed = co_await tunnel->routesInPlace();
        if (stale())
            co_return;
        // Routes that are in place, or whose state is unknown, leave adapterUp empty for the block
        // below.
        if (routed == false)
            adapterUp = false;
    }
    if (!adapterUp) {
        // No answer: the tunnel's own state stands in for now, and the adapter is asked again
        // soon rather than at the next poll, so a tunnel that is gone does not show as
        // connected for two polls.
        if (isVpnTrulyEstablished()) {
            // The flag allows only one pending recheck. The recheck runs after kAdapterRecheck,
            // and only while the same connection is still Connected.
            if (!_adapterRecheckPending) {
                _adapterRecheckPending = true;
                Clock::current().schedule(kAdapterRecheck, this, [this, attempt] {
                    _adapterRecheckPending = false;
                    if (attempt == _attempt && _status == VpnStatus::Connected)
                        spawn(checkVpnStatus(), QStringLiteral("[HALVOVPN] status recheck"));
                });
            }
            co_return;
        }
    } else if (*adapterUp) {
        co_return;
    }
    // Left in place, the routes into the dead tunnel would cut the machine off, its DNS
    // would stay the tunnel's, and the backend would count the session on.
    logLine(QStringLiteral("⚠️ [HALVOVPN] Windows TUN service stopped - setting to disconnected"));
    co_await takeDownDroppedTunnel();
}

// Runs at most once per connection. connect, connectWindows and startTearDown clear the flag, and
// the initial server selection skips the refresh.
void VpnController::triggerNetworkRefreshOnEstablishment() {
    if (_networkRefreshTriggered) {
        logLine(QStringLiteral("ℹ️ [HALVOVPN] Network refresh already triggered for this connection - skipping"));
        return;
    }
    if (_environment->isInitialServerSelection()) {
        logLine(QStringLiteral("ℹ️ [HALVOVPN] Skipping network refresh during initial server selection"));
        return;
    }
    _networkRefreshTriggered = true;
    forceNetworkRefresh(QStringLiteral("[HALVOVPN] refresh on establishment"));
}

// Two refreshes: one at once, one three seconds later.
void VpnController::triggerNetworkRefreshOnDisconnection() {
    forceNetworkRefresh(QStringLiteral("[HALVOVPN] refresh on disconnection"));
    Clock::current().schedule(3s, this, [this] {
        logLine(QStringLiteral("🔄 [HALVOVPN] Follow-up network refresh after disconnection"));
        forceNetworkRefresh(QStringLiteral("[HALVOVPN] follow-up refresh"));
    });
}

// Three refreshes: at once, after one second and after three seconds. None runs during the initial
// server selection.
void VpnController::triggerNetworkRefreshOnServerSwitch() {
    if (_environment->isInitialServerSelection())
        return;
    forceNetworkRefresh(QStringLiteral("[HALVOVPN] server switch refresh"));
    Clock::current().schedule(1s, this, [this] {
        logLine(QStringLiteral("🔄 [HALVOVPN] Quick server switch refresh (1s)"));
        forceNetworkRefresh(QStringLiteral("[HALVOVPN] server switch refresh (1s)"));
    });
    Clock::current().schedule(3s, this, [this] {
        logLine(QStringLiteral("🔄 [HALVOVPN] Follow-up server switch refresh (3s)"));
        forceNetworkRefresh(QStringLiteral("[HALVOVPN] server switch refresh (3s)"));
    });
}

// The refresh runs detached. A missing network controller is only logged.
void VpnController::forceNetworkRefresh(const QString &label) {
    VpnNetwork *network = _environment->network();
    if (!network) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Network controller not found: NetworkController not found. You need to register it first."));
        return;
    }
    spawn(network->forceRefreshForVPNEstablishment(), label);
}

// The first config after start-up never triggers a refresh, because the previous config is still
// empty. Later, a different config while Connected does.
void VpnController::onCurrentConfigChanged(const QString &config) {
    if (!_previousConfig.isEmpty() && _previousConfig != config && _status == VpnStatus::Connected) {
        logLine(QStringLiteral("🔄 [HALVOVPN] Server switched while connected! Triggering immediate network refresh..."));
        triggerNetworkRefreshOnServerSwitch();
    }
    _previousConfig = config;
}

// A user who is absent, or who has an active membership with a plan, or a build without ad-based
// access, connects plainly. Otherwise, enough coins pay for a session, and too few coins open the
// coins prompt.
QCoro::Task<> VpnController::attemptConnection() {
    if (_status == VpnStatus::Connected) {
        co_await toggleConnection();
        co_return;
    }
    VpnAccount *account = _environment->account();
    const std::optional<VpnAccount::Snapshot> user = account ? account->currentUser() : std::nullopt;
    if (!user || (user->membershipStatus.toLower() == QLatin1String("active") && !user->activeMembershipPlan.isEmpty()) ||
        !AppConstants::enableAdsBasedVpnAccess()) {
        co_await toggleConnection();
    } else if (user->rewardedCoins >= kSessionCoins) {
        co_await connectWithCoins();
    } else {
        AppViews::current().showCoinsModal(CoinsPrompt::forFreeSession(user->rewardedCoins, kSessionCoins));
    }
}

QCoro::Task<> VpnController::connectWithCoins() {
    // With the coin system switched off, the request does nothing.
    if (!AppConstants::enableCoinSystem())
        co_return;
    // One paid attempt at a time, and only from a resting state: a second drag while the
    // first is still saving or connecting must not spend again.
    if (_coinConnectInProgress || _status != VpnStatus::Disconnected) {
        logLine(QStringLiteral("ℹ️ [VPN] A coin-paid connection is already under way"));
        co_return;
    }
    QPointer self(this);
    // Cleared only after the connect has returned, so the guard covers the whole paid connection
    // and not just the deduction.
    _coinConnectInProgress = true;
    QString failure;
    try {
        VpnAccount *account = _environment->account();
        if (!account)
            throw AppError(QStringLiteral("No signed-in account"));
        const std::optional<VpnAccount::Deduction> deduction = co_await account->deductCoins(kSessionCoins);
        if (!self)
            co_return;
        // No deduction means nothing was spent, so the connect is never tried.
        if (!deduction)
            throw AppError(QStringLiteral("Could not spend coins for this session"));
        const auto balance = account->currentUser();
        logLine(QStringLiteral("🪙 [VPN] %1 coins deducted, new balance: %2")
                    .arg(kSessionCoins)
                    .arg(balance ? balance->rewardedCoins : 0));
        co_await connect();
        if (!self)
            co_return;
        // Any status other than Connected after connect returns gets the coins back. This covers a
        // connect that failed, was cancelled or is still establishing.
        if (_status != VpnStatus::Connected) {
            // Coins pay for a connection that comes up, nothing else.
            co_await account->refundCoins(*deduction);
            logLine(QStringLiteral("↩️ [VPN] Connection did not come up - %1 coins returned").arg(kSessionCoins));
        } else {
            if (AppConstants::enableFreeVpnSessions())
                startFreeSessionTimer();
            else
                logLine(QStringLiteral("ℹ️ [VPN] Free session timer disabled by feature flag"));
            notify(QStringLiteral("Free Session Started"), QStringLiteral("10 minutes of VPN access using 50 coins"),
                   NoticeColors::positive, 3000, false);
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    _coinConnectInProgress = false;
    if (!failure.isEmpty()) {
        logLine(QStringLiteral("❌ [VPN] Error connecting with coins: ") + failure);
        notify(QStringLiteral("Connection Failed"), QStringLiteral("Failed to start VPN session: ") + failure,
               NoticeColors::failure, 3000, false);
    }
}

// Counts down once a second from kFreeSessionSeconds. With 3 seconds, ticks one to three leave 2,
// 1 and 0, and tick four ends the session. So the session ends about one tick after reaching zero.
// Starting again replaces the timer and resets the count.
void VpnController::startFreeSessionTimer() {
    if (!AppConstants::enableFreeVpnSessions()) {
        logLine(QStringLiteral("ℹ️ [VPN] Free VPN sessions are disabled by feature flag"));
        return;
    }
    if (!_isFreeSessionActive) {
        _isFreeSessionActive = true;
        emit isFreeSessionActiveChanged();
    }
    _freeSessionRemainingSeconds = kFreeSessionSeconds;
    emit freeSessionRemainingSecondsChanged();
    delete _freeSessionTimer;
    _freeSessionTimer = new Timer(this);
    QObject::connect(_freeSessionTimer, &Timer::timeout, this, [this] {
        if (_freeSessionRemainingSeconds < 1) {
            endFreeSession();
            return;
        }
        --_freeSessionRemainingSeconds;
        emit freeSessionRemainingSecondsChanged();
    });
    _freeSessionTimer->start(1s);
    logLine(QStringLiteral("⏱️ [VPN] Started 10-minute free session timer"));
}

void VpnController::endFreeSession() {
    if (!AppConstants::enableFreeVpnSessions()) {
        logLine(QStringLiteral("ℹ️ [VPN] Free VPN sessions are disabled by feature flag"));
        return;
    }
    // Cleared before the disconnect, so the disconnect finds no active free session and does not
    // log its manual-disconnect line.
    clearFreeSession();
    spawn(disconnect(), QStringLiteral("[VPN] end of free session"));
    notify(QStringLiteral("Free Session Ended"), QStringLiteral("Your 10-minute VPN session has expired"),
           NoticeColors::caution, 5000, false);
    logLine(QStringLiteral("⏹️ [VPN] Free session ended - VPN disconnected"));
}

// Each signal is emitted only when its value actually changes.
void VpnController::clearFreeSession() {
    if (_freeSessionTimer) {
        _freeSessionTimer->deleteLater();
        _freeSessionTimer->stop();
        _freeSessionTimer = nullptr;
    }
    if (_isFreeSessionActive) {
        _isFreeSessionActive = false;
        emit isFreeSessionActiveChanged();
    }
    if (_freeSessionRemainingSeconds != 0) {
        _freeSessionRemainingSeconds = 0;
        emit freeSessionRemainingSecondsChanged();
    }
}

QCoro::Task<> VpnController::shutDownKillSwitch() {
    logLine(QStringLiteral("🔌 [HALVOVPN] Undoing the connection's changes to the machine..."));
    // Raising the counter here stops any pending status recheck as well.
    ++_attempt; // a connect or an establishment wait still running stops at its next step
    stopStatusPolling();
    clearFreeSession();
    // Only the block's removal is awaited here. The tunnel is handled by shutDownTunnel.
    if (_killSwitch->isInForceOrPending())
        co_await _killSwitch->disable();
}

QCoro::Task<> VpnController::shutDownTunnel() {
    QPointer self(this);
    if (VpnTunnel *tunnel = _environment->tunnel())
        co_await tunnel->shutDown();
    if (!self)
        co_return;
    setStatus(VpnStatus::Disconnected);
    setConnectionDelay(QStringLiteral("0ms"));
    logLine(QStringLiteral("✅ [HALVOVPN] Connection's changes to the machine undone"));
}

// Runs synchronously: the kill-switch clean-up and the process clean-up are started detached and
// are not waited for.
void VpnController::onClose() {
    stopStatusPolling();
    if (_freeSessionTimer)
        _freeSessionTimer->stop();
    if (_killSwitch->isActive())
        spawn(_killSwitch->emergencyCleanup(), QStringLiteral("[HALVOVPN] emergency clean-up"));
    spawn(killAllV2RayProcesses(), QStringLiteral("[HALVOVPN] process clean-up"));
    logLine(QStringLiteral("✅ [HALVOVPN] VPN Controller cleanup completed"));
}

void VpnController::setSelectedServer(std::optional<VpnServer> server) {
    VpnServerSelection *selection = _environment->selection();
    if (!selection) {
        logLine(QStringLiteral("⚠️ [VPN] No server list to hold the selection"));
        return;
    }
    // Read before the change so that followSelectedServer can compare the old and new configs.
    const std::optional<VpnServer> previous = selection->selectedServer();
    selection->setSelectedServer(std::move(server));
    followSelectedServer(previous);
}

// selectedServerChanged is always emitted. selectedConfigChanged is emitted only when the config
// text differs, so selecting the same server again emits only the first signal.
void VpnController::followSelectedServer(const std::optional<VpnServer> &previous) {
    const std::optional<VpnServer> selected = selectedServer();
    emit selectedServerChanged();
    const QString config = selected ? selected->config() : QString();
    if (config != (previous ? previous->config() : QString()))
        emit selectedConfigChanged(config);
    if (selected)
        setServerName(selected->name);
    logLine(QStringLiteral("🌍 [VPN] Server selected: ") + (selected ? selected->country : QStringLiteral("None")));
}

std::optional<VpnServer> VpnController::selectedServer() const {
    const VpnServerSelection *selection = _environment->selection();
    return selection ? selection->selectedServer() : std::nullopt;
}

QString VpnController::selectedConfig() const {
    const std::optional<VpnServer> selected = selectedServer();
    return selected ? selected->config() : QString();
}

QString VpnController::selectedServerInfo() const {
    const std::optional<VpnServer> selected = selectedServer();
    if (!selected)
        return QStringLiteral("No server selected");
    return selected->country + QStringLiteral(" - ") + selected->name;
}

// Only the resting states: a toggle during Connecting, Establishing or Disconnecting does nothing.
bool VpnController::isConnectable() const {
    return _status == VpnStatus::Disconnected || _status == VpnStatus::Connected;
}

bool VpnController::hasServerSelected() const { return !selectedConfig().isEmpty(); }

bool VpnController::isKillSwitchActive() const { return _killSwitch->isActive(); }

QString VpnController::killSwitchStatus() const { return _killSwitch->status(); }

// Each setter below emits its signal only when the value changes.
void VpnController::setKillSwitchEnabled(bool enabled) {
    if (_isKillSwitchEnabled == enabled)
        return;
    _isKillSwitchEnabled = enabled;
    emit isKillSwitchEnabledChanged(enabled);
}

void VpnController::setStatus(VpnStatus status) {
    if (_status == status)
        return;
    _status = status;
    emit statusChanged(status);
}

void VpnController::setCurrentConfig(const QString &config) {
    if (_currentConfig == config)
        return;
    _currentConfig = config;
    emit currentConfigChanged(config);
}

void VpnController::setServerName(const QString &name) {
    if (_serverName == name)
        return;
    _serverName = name;
    emit serverNameChanged();
}

void VpnController::setConnectionDelay(const QString &delay) {
    if (_connectionDelay == delay)
        return;
    _connectionDelay = delay;
    emit connectionDelayChanged();
}

// Both flags always move together, and the signal fires if either one differs.
void VpnController::setInitialized(bool initialized) {
    if (_isInitialized == initialized && _isWindowsInitialized == initialized)
        return;
    _isInitialized = initialized;
    _isWindowsInitialized = initialized;
    emit isInitializedChanged();
}

// An id of "42" gives 42; an id of "abc", or no selection, gives 0.
qint64 VpnController::selectedServerId() const {
    const std::optional<VpnServer> selected = selectedServer();
    if (!selected)
        return 0;
    bool ok = false;
    const qint64 id = selected->id.toLongLong(&ok);
    return ok ? id : 0;
}

QVariant VpnController::selectedServerValue() const {
    const std::optional<VpnServer> selected = selectedServer();
    return selected ? QVariant::fromValue(*selected) : QVariant();
}

// --- entry points for the views ------------------------------------------------------------

void VpnController::startConnectionAttempt() { spawn(attemptConnection(), QStringLiteral("[VPN] Connection attempt")); }

// The view entry points run their coroutines detached, each with a label for its log.
void VpnController::startToggleConnection() { spawn(toggleConnection(), QStringLiteral("[VPN] Toggle")); }

void VpnController::startDisconnect() { spawn(disconnect(), QStringLiteral("[VPN] Disconnect")); }

void VpnController::clearSelectedServer() { setSelectedServer(std::nullopt); }
