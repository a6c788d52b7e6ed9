#include "windowstuncontroller.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/tasks.h"
#include "app/core/validators.h"
#include "tunroutes.h"
#include "tunscripts.h"
#include "v2rayconfighelper.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "platform/processjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <coroutine>
#include <vector>

// One connection attempt. The 30 s limit or a disconnect cancels it; the attempt then stops
// at its next step and undoes what it changed. Whoever decides first (the attempt's own end
// or the limit) answers the caller of connectTunVPN.
struct WindowsTunController::Attempt {
    enum class Outcome { Succeeded, Failed, TimedOut };

    bool cancelled = false;
    bool ended = false;
    std::optional<Outcome> outcome;
    std::coroutine_handle<> decisionWaiter;
    std::vector<std::coroutine_handle<>> endWaiters;

    void decide(Outcome value) {
        if (outcome)
            return;
        outcome = value;
        if (auto waiter = std::exchange(decisionWaiter, {}))
            waiter.resume();
    }

    void end() {
        ended = true;
        for (auto waiter : std::exchange(endWaiters, {}))
            waiter.resume();
    }

    auto decision() {
        struct Awaiter {
            Attempt &attempt;
            bool await_ready() const noexcept { return attempt.outcome.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { attempt.decisionWaiter = handle; }
            Outcome await_resume() const { return *attempt.outcome; }
        };
        return Awaiter{*this};
    }

    auto finished() {
        struct Awaiter {
            Attempt &attempt;
            bool await_ready() const noexcept { return attempt.ended; }
            void await_suspend(std::coroutine_handle<> handle) { attempt.endWaiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
};

namespace {

// Thrown at the next step of an attempt that was cancelled (or whose controller is gone).
struct AttemptCancelled {};

struct CommandOutcome {
    std::optional<CommandResult> result; // none when the command could not be started
    QString error;
};

QCoro::Task<CommandOutcome> runCaught(QString tool, QStringList arguments) {
    try {
        // Awaited outside the braces: GCC 12 mishandles co_await inside an aggregate initialiser.
        CommandResult result = co_await Platform::commands().run(tool, arguments);
        co_return CommandOutcome{std::move(result), {}};
    } catch (const std::exception &error) {
        co_return CommandOutcome{std::nullopt, errorText(error)};
    }
}

QString epochMs() { return QString::number(Clock::current().now().toMSecsSinceEpoch()); }

QCoro::Task<> killAllSingBox() {
    QStringList arguments;
    arguments << QStringLiteral("/f") << QStringLiteral("/im") << QStringLiteral("sing-box.exe");
    try {
        co_await Platform::commands().run(QStringLiteral("taskkill"), arguments);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Failed to end sing-box processes: %1").arg(errorText(error)));
    }
}

QCoro::Task<> cleanupOrphanedFirewallRules() {
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(TunScripts::firewallRuleCleanup());
        if (result.exitCode == 0)
            logLine(QStringLiteral("✅ [TUN] Orphaned firewall rules cleaned up"));
        else
            logLine(QStringLiteral("⚠️ [TUN] Firewall rule cleanup exited with code %1").arg(result.exitCode));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Firewall rule cleanup failed: %1").arg(errorText(error)));
    }
}

// Before sing-box is ended by its image name, which ends one an earlier run left too:
// with nothing else to put back (pending), half-default routes into the tunnel lead to such
// a sing-box. They are recorded first, so that they never stay behind it unrecorded, and
// become what is to be put back. When the route table or the record cannot be read, or the
// record not written, nothing may be ended.
struct LeftoverRoutes {
    bool mayEndSingBox = true;
    TunnelJournal::Changes pending;
};

QCoro::Task<LeftoverRoutes> recordLeftoverRoutes(TunnelJournal::Changes pending) {
    LeftoverRoutes outcome{true, pending};
    if (pending.changed)
        co_return outcome; // what is put back deletes the half-default routes with it
    Turnstile::Turn turn = co_await TunnelJournal::turns().take();
    const std::optional<QStringList> routes = co_await TunRoutes::readTunnelHalfDefaults();
    if (!routes) {
        logLine(QStringLiteral("⚠️ [TUN] Route table unreadable - a sing-box left by an earlier run keeps running"));
        outcome.mayEndSingBox = false;
        co_return outcome;
    }
    if (routes->isEmpty())
        co_return outcome;
    const std::optional<TunnelJournal::Changes> record = co_await TunnelJournal::readRecord();
    TunnelJournal::Changes leftover;
    leftover.changed = leftover.routesModified = true;
    leftover.savedDns = TunDns::leftAlone(); // nothing says this client changed the DNS
    bool recorded = false;
    if (record) {
        leftover = TunnelJournal::merged(*record, leftover);
        recorded = co_await TunnelJournal::writeRecord(leftover);
    }
    if (!recorded) {
        logLine(QStringLiteral("⚠️ [TUN] Routes into a tunnel left by an earlier run not recorded - its sing-box keeps running"));
        outcome.mayEndSingBox = false;
        co_return outcome;
    }
    logLine(QStringLiteral("🧹 [TUN] Routes into a tunnel left by an earlier run found - taking them down with it"));
    outcome.pending = leftover;
    co_return outcome;
}

// What close leaves to do once the controller is gone: it needs nothing of the controller.
QCoro::Task<> closeDown(TunnelJournal::Changes pendingAtClose) {
    const LeftoverRoutes leftover = co_await recordLeftoverRoutes(pendingAtClose);
    if (leftover.mayEndSingBox)
        co_await killAllSingBox();
    co_await cleanupOrphanedFirewallRules();
    Turnstile::Turn turn = co_await TunnelJournal::turns().take();
    co_await TunnelJournal::restore(leftover.pending);
}

// Configuration files of runs that ended without a disconnect: they hold the server's credentials.
void removeStaleConfigFiles() {
    QDir temp(Platform::folders().tempDir());
    for (const QString &name : temp.entryList({QStringLiteral("halvovpn_tun_*.json")}, QDir::Files))
        if (temp.remove(name))
            logLine(QStringLiteral("🗑️ [TUN] Removed stale configuration file: %1").arg(name));
}

} // namespace

WindowsTunController::WindowsTunController(QObject *parent) : Registrable(parent) {}

WindowsTunController::~WindowsTunController() {
    if (_attempt)
        _attempt->cancelled = true;
}

QString WindowsTunController::singBoxPath() {
    return QDir::toNativeSeparators(Platform::folders().executableDir() + QStringLiteral("/sing-box.exe"));
}

// ---- connect ----

QCoro::Task<bool> WindowsTunController::connectTunVPN(VmessLink::Link vmessLink, std::optional<QString> serverIp) {
    QPointer self(this);
    auto previous = _attempt;
    auto attempt = std::make_shared<Attempt>();
    _attempt = attempt;
    Clock &clock = Clock::current();
    const quint64 limit = clock.schedule(connectionLimit, this, [attempt] {
        attempt->cancelled = true;
        attempt->decide(Attempt::Outcome::TimedOut);
    });
    spawn([](QPointer<WindowsTunController> controller, std::shared_ptr<Attempt> previous,
             std::shared_ptr<Attempt> attempt, VmessLink::Link link, std::optional<QString> ip) -> QCoro::Task<> {
        // A new attempt starts once the previous one has stopped and undone its changes.
        if (previous && !previous->ended)
            co_await previous->finished();
        bool connected = false;
        if (controller && !attempt->cancelled)
            connected = co_await controller->executeConnection(attempt, link, ip);
        attempt->decide(connected ? Attempt::Outcome::Succeeded : Attempt::Outcome::Failed);
        attempt->end();
    }(self, previous, attempt, vmessLink, serverIp), QStringLiteral("[TUN] Connection attempt"));

    const Attempt::Outcome outcome = co_await attempt->decision();
    if (!self)
        co_return false;
    clock.cancel(limit);
    if (outcome == Attempt::Outcome::TimedOut) {
        logLine(QStringLiteral("⏰ [TUN] Connection timeout after 30 seconds"));
        setConnectionStatus(TunConnectionStatus::Error);
        setErrorMessage(QStringLiteral("Connection timeout - please try a different server"));
        emit connectionTimedOut();
        co_return false;
    }
    co_return outcome == Attempt::Outcome::Succeeded;
}

QCoro::Task<bool> WindowsTunController::executeConnection(std::shared_ptr<Attempt> attempt, VmessLink::Link vmessLink,
                                                          std::optional<QString> serverIp) {
    QPointer self(this);
    const auto checkpoint = [&self, &attempt] {
        if (!self || attempt->cancelled)
            throw AttemptCancelled{};
    };
    // Only a dotted IPv4 address reaches the configuration and the commands.
    std::optional<QString> routedIp;
    if (serverIp && Validators::isDottedIpv4(*serverIp))
        routedIp = serverIp;
    else if (serverIp && !serverIp->isEmpty())
        logLine(QStringLiteral("⚠️ [TUN] Server address is not a dotted IPv4 address - not routed"));

    bool cancelled = false;
    QString failure;
    try {
        co_await performPreflightChecks();
        checkpoint();

        QJsonObject config;
        try {
            config = V2RayConfigHelper::decodeVmessUrl(vmessLink);
            if (!V2RayConfigHelper::isValidVmessConfig(config))
                throw AppError(QStringLiteral("Invalid server configuration. Please select a different server."));
        } catch (const std::exception &error) {
            throw AppError(QStringLiteral("Invalid vmess URL format: ") + errorText(error));
        }
        if (!_isServiceReady)
            throw AppError(QStringLiteral("WinTun service not initialized"));

        setConnectionStatus(TunConnectionStatus::Connecting);
        setErrorMessage(QString());
        setServerName(V2RayConfigHelper::getServerInfo(config).remark);

        setInterfaceName(QStringLiteral("HalvoVPN-Tun-") + epochMs());
        logLine(QStringLiteral("🔧 [TUN] TUN interface name: %1").arg(_interfaceName));
        co_await Clock::current().sleep(settleAfterNaming);
        checkpoint();

        saveTunConfig(routedIp, vmessLink);
        co_await startV2RayTun();
        checkpoint();
        co_await waitForTunInterface(attempt);
        checkpoint();

        co_await setupWindowsRoutes(attempt, routedIp);
        checkpoint();
        // A sing-box that ended meanwhile took its adapter along: no tunnel is up.
        if (!_singBoxProcess || !_singBoxProcess->isRunning())
            throw AppError(QStringLiteral("V2Ray process stopped unexpectedly"));

        setConnectionStatus(TunConnectionStatus::Connected);
        logLine(QStringLiteral("✅ [TUN] VPN connected through %1").arg(_interfaceName));
        co_return true;
    } catch (const AttemptCancelled &) {
        cancelled = true;
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return false;
    if (cancelled) {
        logLine(QStringLiteral("⏹️ [TUN] Connection attempt stopped - undoing its changes"));
    } else {
        logLine(QStringLiteral("❌ [TUN] VPN connection failed: %1").arg(failure));
        setErrorMessage(failure);
        setConnectionStatus(TunConnectionStatus::Error);
    }
    co_await takeDown();
    co_return false;
}

QCoro::Task<> WindowsTunController::performPreflightChecks() {
    QPointer self(this);
    const bool admin = co_await isRunningAsAdmin();
    if (!self)
        co_return;
    if (!admin)
        throw AppError(QStringLiteral("Administrator privileges required. Please run HalvoVPN as Administrator."));
    const QString singBox = singBoxPath();
    if (!QFileInfo::exists(singBox))
        throw AppError(QStringLiteral("V2Ray executable not found at: %1\nPlease ensure v2ray.exe is in the app directory.")
                           .arg(singBox));
    const QString driver = WinTunService::driverPath();
    if (!QFileInfo::exists(driver))
        throw AppError(QStringLiteral("WinTun driver not found at: %1\nPlease ensure wintun.dll is in the app directory.")
                           .arg(driver));
    if (!_winTunService.verifyDriverIntegrity())
        throw AppError(QStringLiteral("WinTun driver integrity verification failed."));
    logLine(QStringLiteral("✅ [TUN] Preflight checks passed"));
}

QCoro::Task<bool> WindowsTunController::isRunningAsAdmin() {
    QStringList arguments;
    arguments << QStringLiteral("session");
    try {
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("net"), arguments);
        co_return result.exitCode == 0;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [TUN] Administrator check failed: %1").arg(errorText(error)));
        co_return false;
    }
}

void WindowsTunController::saveTunConfig(const std::optional<QString> &serverIp, const VmessLink::Link &vmessLink) {
    const QString text = V2RayConfigHelper::generateWindowsTunConfig(_interfaceName, serverIp, vmessLink);
    const QString path =
        QDir::toNativeSeparators(Platform::folders().tempDir() + QStringLiteral("/halvovpn_tun_") + epochMs() +
                                 QStringLiteral(".json"));
    // A fresh file only the user can read: it holds the server's credentials.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AppError(QStringLiteral("Could not create configuration file %1: %2").arg(path, file.errorString()));
    _configPath = path;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw AppError(QStringLiteral("Could not write configuration file %1: %2").arg(path, file.errorString()));
    file.close();
    logLine(QStringLiteral("💾 [TUN] Configuration saved: %1").arg(path));
}

QCoro::Task<> WindowsTunController::startV2RayTun() {
    QPointer self(this);
    const QString path = singBoxPath();
    if (!QFileInfo::exists(path))
        throw AppError(QStringLiteral("V2Ray executable not found: %1").arg(path));
    stopSingBox();
    QStringList arguments;
    arguments << QStringLiteral("run") << QStringLiteral("-c") << _configPath.value_or(QString());
    std::unique_ptr<RunningProcess> process = co_await Platform::commands().start(path, arguments);
    if (!self)
        co_return; // the process ends with its handle
    connect(process.get(), &RunningProcess::standardOutput, this, [](const QString &chunk) {
        if (const QString text = chunk.trimmed(); !text.isEmpty())
            logLine(QStringLiteral("📤 [V2RAY-OUT] ") + text);
    });
    connect(process.get(), &RunningProcess::standardError, this, [](const QString &chunk) {
        if (const QString text = chunk.trimmed(); !text.isEmpty())
            logLine(QStringLiteral("📥 [V2RAY-ERR] ") + text);
    });
    connect(process.get(), &RunningProcess::finished, this, &WindowsTunController::onSingBoxFinished);
    const qint64 pid = process->processId();
    _singBoxProcess = std::move(process);
    logLine(QStringLiteral("🚀 [V2RAY] Process started with PID: %1").arg(pid));
    if (!ProcessJob::endWithClient(pid))
        logLine(QStringLiteral("⚠️ [V2RAY] Could not tie the process to the client's lifetime"));
}

void WindowsTunController::onSingBoxFinished(int exitCode) {
    logLine(QStringLiteral("🛑 [V2RAY] Process exited with code: %1").arg(exitCode));
    // Whatever the code, the adapter went with the process: the tunnel is down.
    if (_connectionStatus == TunConnectionStatus::Connected) {
        setConnectionStatus(TunConnectionStatus::Error);
        setErrorMessage(QStringLiteral("V2Ray process terminated unexpectedly (exit code: %1)").arg(exitCode));
        emit tunnelEnded();
    }
}

QCoro::Task<> WindowsTunController::waitForTunInterface(std::shared_ptr<Attempt> attempt) {
    QPointer self(this);
    for (int check = 0; check < readinessChecks; ++check) {
        co_await Clock::current().sleep(readinessCheckInterval);
        if (!self || attempt->cancelled)
            throw AttemptCancelled{};
        if (!_singBoxProcess || !_singBoxProcess->isRunning())
            throw AppError(QStringLiteral("V2Ray process stopped unexpectedly"));
    }
    logLine(QStringLiteral("✅ [TUN] V2Ray connection assumed ready (process running)"));
}

// ---- routes ----

QCoro::Task<> WindowsTunController::captureOriginalGateway() {
    QPointer self(this);
    QStringList arguments;
    arguments << QStringLiteral("print") << QStringLiteral("0.0.0.0");
    const CommandOutcome printed = co_await runCaught(QStringLiteral("route"), arguments);
    if (!self)
        co_return;
    if (!printed.result) {
        logLine(QStringLiteral("❌ [TUN] Failed to read the route table: %1").arg(printed.error));
        co_return;
    }
    const std::optional<QString> gateway = TunRoutes::parseGateway(printed.result->stdOut);
    if (!gateway) {
        logLine(QStringLiteral("⚠️ [TUN] Could not parse original gateway from route output"));
        co_return;
    }
    // A tunnel route left over from an earlier run is no way out of the tunnel.
    if (!Validators::isDottedIpv4(*gateway) || *gateway == V2RayConfigHelper::tunnelGateway) {
        logLine(QStringLiteral("⚠️ [TUN] Default gateway is not usable: %1").arg(*gateway));
        co_return;
    }
    _originalGateway = gateway;
    logLine(QStringLiteral("✅ [TUN] Original gateway captured: %1").arg(*gateway));
}

QCoro::Task<> WindowsTunController::setupWindowsRoutes(std::shared_ptr<Attempt> attempt, std::optional<QString> routedIp) {
    QPointer self(this);
    const auto checkpoint = [&self, &attempt] {
        if (!self || attempt->cancelled)
            throw AttemptCancelled{};
    };
    _originalGateway.reset();
    Turnstile::Turn turn = co_await TunnelJournal::turns().take();
    checkpoint();
    // The record names what an earlier connection or run could not put back: that goes back
    // first, so the DNS read below is the user's and no host route is forgotten. Without the
    // record nothing is changed: this connection's record could name less than it does.
    const std::optional<TunnelJournal::Changes> record = co_await TunnelJournal::readRecord();
    checkpoint();
    if (!record)
        throw AppError(QStringLiteral("Could not read the registry record of the tunnel's changes"));
    TunnelJournal::Changes left = TunnelJournal::merged(*record, pendingChanges());
    if (left.changed) {
        logLine(QStringLiteral("🧹 [TUN] An earlier connection's routes and DNS are still in place - restoring them first"));
        const TunnelJournal::Restored restored = co_await TunnelJournal::restoreRecorded(record, pendingChanges());
        if (!self)
            throw AttemptCancelled{};
        keepWhatIsLeft(restored);
        left = restored.left;
        checkpoint();
    }

    co_await captureOriginalGateway();
    // No route is added for an attempt that was cancelled meanwhile.
    checkpoint();
    if (!_originalGateway) {
        logLine(QStringLiteral("❌ [TUN] Could not determine original gateway"));
        throw AppError(QStringLiteral("Could not determine original gateway"));
    }
    // The record comes first, with the DNS the user had, so that a start after a hard kill
    // at any later step knows what to undo and what to put back. Where an earlier
    // connection's changes are still in place, its saved DNS is the user's.
    const std::optional<DnsSettings> dnsNow = co_await TunRoutes::readDns();
    checkpoint();
    TunnelJournal::Changes mine;
    mine.changed = mine.routesModified = true;
    mine.savedDns = TunDns::completed(left.savedDns, dnsNow.value_or(DnsSettings{}));
    // Where the DNS could not be read, an interface without saved DNS keeps its own.
    if (!dnsNow)
        mine.savedDns = TunDns::unknownLeftAlone(mine.savedDns);
    _serverIp = routedIp;
    if (_serverIp)
        mine.serverIps << *_serverIp;
    // An earlier server's host route that could not go is still this controller's to delete.
    for (const QString &earlier : left.serverIps)
        if (!mine.serverIps.contains(earlier))
            mine.serverIps << earlier;
    const bool recorded = co_await TunnelJournal::writeRecord(mine);
    checkpoint();
    if (!recorded)
        throw AppError(QStringLiteral("Could not write the registry record of the tunnel's changes"));
    // From here on a rollback must delete whatever of these commands took effect.
    _changes = mine;

    const QString route = QStringLiteral("route");
    const QString netsh = QStringLiteral("netsh");
    std::optional<QCoro::Task<CommandOutcome>> hostRoute;
    if (_serverIp)
        hostRoute.emplace(runCaught(route, TunRoutes::hostRouteAdd(*_serverIp, *_originalGateway)));
    else
        logLine(QStringLiteral("ℹ️ [TUN] No server IP available, skipping server route"));
    // Tasks start at once: the five commands run side by side.
    std::vector<QCoro::Task<CommandOutcome>> changes;
    for (const QString &destination : {QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")})
        changes.push_back(runCaught(route, TunRoutes::halfDefaultAdd(destination)));
    for (const QString &interfaceName : TunDns::interfaces)
        if (!TunDns::isLeftAlone(mine.savedDns, interfaceName))
            changes.push_back(runCaught(netsh, TunRoutes::dnsStatic(interfaceName, V2RayConfigHelper::dnsResolver)));
    if (hostRoute)
        changes.push_back(std::move(*hostRoute));
    // What they answered is logged; the route table read afterwards decides.
    for (auto &task : changes) {
        const CommandOutcome outcome = co_await std::move(task);
        if (!outcome.result)
            logLine(QStringLiteral("❌ [TUN] Route setup failed: %1").arg(outcome.error));
        else if (outcome.result->exitCode != 0)
            logLine(QStringLiteral("⚠️ [TUN] Route setup command exited with code %1").arg(outcome.result->exitCode));
    }
    checkpoint();
    const std::optional<QStringList> inPlace = co_await TunRoutes::readTunnelHalfDefaults();
    checkpoint();
    if (!inPlace)
        throw AppError(QStringLiteral("Failed to add tunnel routes: the route table gives no answer"));
    QStringList missing;
    for (const QString &destination : {QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")})
        if (!inPlace->contains(destination))
            missing << destination + QStringLiteral("/1");
    if (!missing.isEmpty())
        throw AppError(QStringLiteral("Failed to add tunnel routes: %1").arg(missing.join(QStringLiteral(", "))));
    logLine(QStringLiteral("✅ [TUN] Routes set through %1, DNS %2").arg(V2RayConfigHelper::tunnelGateway,
                                                                          V2RayConfigHelper::dnsResolver));
}

TunnelJournal::Changes WindowsTunController::pendingChanges() const { return _changes.value_or(TunnelJournal::Changes{}); }

void WindowsTunController::keepWhatIsLeft(const TunnelJournal::Restored &restored) {
    if (restored.left.changed) {
        _changes = restored.left;
        return;
    }
    forgetChanges();
}

QCoro::Task<> WindowsTunController::restoreRoutesAndRecord() {
    QPointer self(this);
    Turnstile::Turn turn = co_await TunnelJournal::turns().take();
    if (!self)
        co_return;
    // Read once the turn is ours: the restore before may have put some of it back.
    const TunnelJournal::Restored restored = co_await TunnelJournal::restore(pendingChanges());
    if (!self)
        co_return;
    keepWhatIsLeft(restored);
    if (!restored.left.changed && restored.recordRead)
        logLine(QStringLiteral("✅ [TUN] Routes and DNS restored"));
}

void WindowsTunController::forgetChanges() {
    _serverIp.reset();
    _changes.reset();
}

// ---- disconnect ----

void WindowsTunController::stopSingBox() {
    if (!_singBoxProcess)
        return;
    std::unique_ptr<RunningProcess> process = std::move(_singBoxProcess);
    disconnect(process.get(), nullptr, this, nullptr);
    logLine(QStringLiteral("🛑 [V2RAY] Stopping process %1").arg(process->processId()));
    process->kill();
    process.release()->deleteLater();
}

void WindowsTunController::deleteConfigFile() {
    if (!_configPath)
        return;
    if (QFile::exists(*_configPath) && !QFile::remove(*_configPath))
        logLine(QStringLiteral("❌ [TUN] Could not delete configuration file: %1").arg(*_configPath));
    _configPath.reset();
}

QCoro::Task<> WindowsTunController::disconnectTunVPN() {
    QPointer self(this);
    // An attempt still under way stops at its next step and undoes what it changed; the
    // take-down waits for it, or a command of the attempt still on its way could change the
    // machine after the restore.
    if (std::shared_ptr<Attempt> attempt = _attempt) {
        attempt->cancelled = true;
        if (!attempt->ended)
            co_await attempt->finished();
        if (!self)
            co_return;
    }
    co_await takeDown();
}

// Leaves the attempts alone: a failing attempt takes itself down while a newer one may be
// waiting for it to finish.
QCoro::Task<> WindowsTunController::takeDown() {
    QPointer self(this);
    setConnectionStatus(TunConnectionStatus::Disconnecting);
    QString failure;
    try {
        stopSingBox();
        const bool mayEndSingBox = co_await takeOverLeftoverRoutes();
        if (!self)
            co_return;
        if (mayEndSingBox)
            co_await killAllSingBox();
        if (!self)
            co_return;
        _winTunService.deleteTunInterface();
        co_await cleanupOrphanedFirewallRules();
        if (!self)
            co_return;
        co_await restoreRoutesAndRecord();
        if (!self)
            co_return;
        deleteConfigFile();
        setConnectionStatus(TunConnectionStatus::Disconnected);
        setInterfaceName(QString());
        setServerName(QString());
        setErrorMessage(QString());
        logLine(QStringLiteral("✅ [TUN] Disconnected"));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (self && !failure.isEmpty()) {
        setConnectionStatus(TunConnectionStatus::Error);
        setErrorMessage(QStringLiteral("Disconnection error: ") + failure);
    }
}

// ---- start-up and close ----

void WindowsTunController::onInit() { spawn(initializeTunService(), QStringLiteral("[TUN] Service initialization")); }

QCoro::Task<> WindowsTunController::initializeTunService() {
    QPointer self(this);
    co_await checkAndCleanupOrphanedRoutes();
    if (!self)
        co_return;
    removeStaleConfigFiles();
    if (_winTunService.initialize()) {
        setServiceReady(true);
        logLine(QStringLiteral("✅ [TUN] WinTun service ready"));
        co_return;
    }
    setServiceReady(false);
    setErrorMessage(QStringLiteral("Failed to initialize TUN service: ") +
                    AppError(QStringLiteral("WinTun service initialization failed")).text());
}

QCoro::Task<bool> WindowsTunController::checkAndCleanupOrphanedRoutes() {
    QPointer self(this);
    Turnstile::Turn turn = co_await TunnelJournal::turns().take();
    const std::optional<TunnelJournal::Changes> record = co_await TunnelJournal::readRecord();
    if (!self || !record || !record->changed)
        co_return false;
    logLine(QStringLiteral("🧹 [TUN] Found orphaned routes from previous crash - cleaning up..."));
    const TunnelJournal::Restored restored = co_await TunnelJournal::restoreRecorded(record, pendingChanges());
    if (!self)
        co_return false;
    // Not put back, what is left stays this controller's to undo before it clears the record.
    keepWhatIsLeft(restored);
    co_return !restored.left.changed;
}

QCoro::Task<> WindowsTunController::adoptLeftoverTunnel() {
    QPointer self(this);
    if (_changes || (_attempt && !_attempt->ended))
        co_return; // this run's own tunnel, its changes known already
    // The adoption counts as an attempt: a connect meanwhile waits for it, and a disconnect
    // or the close cancels it.
    auto adoption = std::make_shared<Attempt>();
    _attempt = adoption;
    Turnstile::Turn turn = co_await TunnelJournal::turns().take();
    const std::optional<TunnelJournal::Changes> record = co_await TunnelJournal::readRecord();
    if (!self) {
        adoption->end();
        co_return;
    }
    takeOver(record);
    if (adoption->cancelled) {
        // Dropped while the record was read: what it took over goes back at once.
        logLine(QStringLiteral("⏹️ [TUN] Tunnel left up by an earlier run given back"));
        turn.release();
        co_await restoreRoutesAndRecord();
    } else {
        // A record that could not be read is left as it is: it may name more than was taken over.
        if (record)
            co_await TunnelJournal::writeRecord(TunnelJournal::merged(*record, pendingChanges()));
        logLine(QStringLiteral("🔗 [TUN] Tunnel left up by an earlier run taken over"));
    }
    adoption->decide(Attempt::Outcome::Succeeded);
    adoption->end();
}

void WindowsTunController::takeOver(const std::optional<TunnelJournal::Changes> &record) {
    // Its half-default routes are in place whatever the record says; the record tells the
    // servers' host routes and the DNS to put back.
    TunnelJournal::Changes changes;
    changes.changed = changes.routesModified = true;
    // With nothing recorded, nothing says this client changed the DNS: it stays as it is.
    changes.savedDns = TunDns::leftAlone();
    if (record && record->changed) {
        changes.serverIps = record->serverIps;
        changes.savedDns = TunDns::unknownLeftAlone(record->savedDns);
    }
    _serverIp = changes.serverIps.isEmpty() ? std::nullopt : std::optional<QString>(changes.serverIps.first());
    _changes = changes;
}

QCoro::Task<bool> WindowsTunController::takeOverLeftoverRoutes() {
    QPointer self(this);
    const LeftoverRoutes leftover = co_await recordLeftoverRoutes(pendingChanges());
    if (self && leftover.pending.changed && !_changes)
        takeOver(leftover.pending);
    co_return leftover.mayEndSingBox;
}

QCoro::Task<> WindowsTunController::endLeftoverTunnel() {
    QPointer self(this);
    if (_changes || (_attempt && !_attempt->ended))
        co_return; // this run's own tunnel: its take-down ends the leftover too
    // Counts as an attempt: a connect meanwhile waits for it, so its own sing-box is not ended here.
    auto ending = std::make_shared<Attempt>();
    _attempt = ending;
    const bool mayEndSingBox = co_await takeOverLeftoverRoutes();
    if (mayEndSingBox && self) {
        co_await killAllSingBox();
        logLine(QStringLiteral("🛑 [TUN] Leftover sing-box stopped"));
    }
    if (self && _changes)
        co_await restoreRoutesAndRecord();
    ending->decide(Attempt::Outcome::Succeeded);
    ending->end();
}

QCoro::Task<> WindowsTunController::shutDown() {
    QPointer self(this);
    logLine(QStringLiteral("🔌 [TUN] Shutting the tunnel down..."));
    if (std::shared_ptr<Attempt> attempt = _attempt; attempt && !attempt->ended) {
        attempt->cancelled = true;
        co_await attempt->finished();
        if (!self)
            co_return;
    }
    // The routes first, so traffic leaves the tunnel before sing-box ends.
    co_await restoreRoutesAndRecord();
    if (!self)
        co_return;
    co_await takeDown();
}

void WindowsTunController::onClose() {
    logLine(QStringLiteral("🔌 [TUN] Closing TUN controller..."));
    if (_attempt)
        _attempt->cancelled = true;
    stopSingBox();
    deleteConfigFile();
    // The rest runs on after this object is gone.
    spawn(closeDown(pendingChanges()), QStringLiteral("[TUN] Close"));
    forgetChanges();
    setConnectionStatus(TunConnectionStatus::Disconnected);
    setInterfaceName(QString());
    setServerName(QString());
    _winTunService.dispose();
}

// ---- observable values ----

void WindowsTunController::setConnectionStatus(TunConnectionStatus status) {
    if (_connectionStatus == status)
        return;
    _connectionStatus = status;
    emit connectionStatusChanged();
}

void WindowsTunController::setServiceReady(bool ready) {
    if (_isServiceReady == ready)
        return;
    _isServiceReady = ready;
    emit isServiceReadyChanged();
}

void WindowsTunController::setInterfaceName(const QString &name) {
    if (_interfaceName == name)
        return;
    _interfaceName = name;
    emit interfaceNameChanged();
}

void WindowsTunController::setServerName(const QString &name) {
    if (_serverName == name)
        return;
    _serverName = name;
    emit serverNameChanged();
}

void WindowsTunController::setErrorMessage(const QString &message) {
    if (_errorMessage == message)
        return;
    _errorMessage = message;
    emit errorMessageChanged();
}
