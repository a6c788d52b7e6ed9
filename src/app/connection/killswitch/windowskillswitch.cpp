/*
 * Runs the Windows kill switch. enable adds outbound allow rules for sing-box and the client, then
 * sets every firewall profile's default outbound action to Block. disable removes the rules,
 * restores the saved actions and confirms them with a fresh read. enable and disable each first
 * await a turn from _turns and hold it until they finish. Before any rule or block, the original
 * actions go to the state file and a watchdog is started, and the file is deleted only after a
 * read shows the firewall back. recoverAtStartup and panicCleanup use that file to undo a block
 * left in force by an earlier run.
 */
#include "windowskillswitch.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/validators.h"
#include "firewallreadback.h"
#include "killswitchstate.h"
#include "killswitchwatchdog.h"
#include "app/connection/tunnel/sharelinkreader.h"
#include "platform/commandrunner.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString kActiveStatus = QStringLiteral("Windows kill switch active - Network protected");

// Double quotes keep a path with spaces as a single netsh value, for example program="C:\Program
// Files\...\sing-box.exe".
QString quotedPath(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }
} // namespace

WindowsKillSwitch::WindowsKillSwitch(QObject *parent)
    : QObject(parent), _watchedPid(QCoreApplication::applicationPid()) {}

const QStringList &WindowsKillSwitch::ruleNames() {
    // Order matters. ruleArguments and setupRules index this list, and the first four entries are
    // the strict server rules.
    static const QStringList names{
        QStringLiteral("HalvoVPN_Allow_SingBox_ServerIP_TCP_LAN"),
        QStringLiteral("HalvoVPN_Allow_SingBox_ServerIP_TCP_Wireless"),
        QStringLiteral("HalvoVPN_Allow_SingBox_ServerIP_UDP_LAN"),
        QStringLiteral("HalvoVPN_Allow_SingBox_ServerIP_UDP_Wireless"),
        QStringLiteral("HalvoVPN_Allow_SingBox_AnyIP_TCP_Port"),
        QStringLiteral("HalvoVPN_Allow_SingBox_AnyIP_UDP_Port"),
        QStringLiteral("HalvoVPN_Allow_SingBox_DNS"),
        QStringLiteral("HalvoVPN_Allow_App_Backend_HTTP"),
        QStringLiteral("HalvoVPN_Allow_App_Backend_HTTPS"),
    };
    return names;
}

QList<QStringList> WindowsKillSwitch::ruleArguments(const QString &address, int port, const QString &singBoxPath,
                                                    const QString &clientPath) {
    const QString serverPort = QString::number(port);
    auto rule = [](const QString &name, const QString &protocol) {
        return QStringList{QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("add"),
                           QStringLiteral("rule"), QStringLiteral("name=") + name, QStringLiteral("dir=out"),
                           QStringLiteral("action=allow"), QStringLiteral("protocol=") + protocol};
    };
    const QStringList &names = ruleNames();
    const QString singBox = QStringLiteral("program=") + quotedPath(singBoxPath);
    const QString client = QStringLiteral("program=") + quotedPath(clientPath);
    QList<QStringList> all;
    // Index i pairs with names[i]. Even i is lan and odd i is wireless, giving TCP/LAN,
    // TCP/Wireless, UDP/LAN and UDP/Wireless to the server's address and port.
    const QStringList protocols{QStringLiteral("tcp"), QStringLiteral("tcp"), QStringLiteral("udp"), QStringLiteral("udp")};
    for (int i = 0; i < 4; ++i)
        all << (rule(names[i], protocols[i]) << QStringLiteral("remoteip=") + address
                                             << QStringLiteral("remoteport=") + serverPort << singBox
                                             << QStringLiteral("interfacetype=") +
                                                    (i % 2 == 0 ? QStringLiteral("lan") : QStringLiteral("wireless")));
    // Rules 4 and 5 let sing-box reach the server port on any remote address. Rule 6 lets it reach
    // UDP port 53. Rules 7 and 8 let the client itself reach ports 80 and 443 on any address.
    all << (rule(names[4], QStringLiteral("tcp")) << QStringLiteral("remoteport=") + serverPort << singBox);
    all << (rule(names[5], QStringLiteral("udp")) << QStringLiteral("remoteport=") + serverPort << singBox);
    all << (rule(names[6], QStringLiteral("udp")) << QStringLiteral("remoteport=53") << singBox);
    all << (rule(names[7], QStringLiteral("tcp")) << QStringLiteral("remoteport=80") << client);
    all << (rule(names[8], QStringLiteral("tcp")) << QStringLiteral("remoteport=443") << client);
    return all;
}

QString WindowsKillSwitch::singBoxPath() {
    return QDir::toNativeSeparators(Platform::folders().executableDir() + QStringLiteral("/sing-box.exe"));
}

QCoro::Task<bool> WindowsKillSwitch::isRunningAsAdmin() {
    try {
        QStringList arguments;
        arguments << QStringLiteral("session");
        // `net session` is run only for its exit code, and an exit code of 0 is taken as running
        // with administrator rights.
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("net"), arguments);
        co_return result.exitCode == 0;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Admin check failed: ") + errorText(error));
        co_return false;
    }
}

QCoro::Task<bool> WindowsKillSwitch::testConnectivity(const QString &address, int port) {
    // The address goes into a PowerShell command, so only a dotted IPv4 address is ever run.
    if (!Validators::isDottedIpv4(address))
        co_return false;
    try {
        const CommandResult result = co_await Platform::commands().runPowerShell(
            QStringLiteral("Test-NetConnection -ComputerName %1 -Port %2 -InformationLevel Quiet").arg(address).arg(port));
        // With -InformationLevel Quiet the command prints True or False. Anything else, including
        // empty output, counts as unreachable.
        co_return result.stdOut.trimmed().toLower() == QLatin1String("true");
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Connectivity test failed: ") + errorText(error));
        co_return false;
    }
}

int WindowsKillSwitch::serverPort(const VmessLink::Link &link) {
    // A link that is not a share link gets 443 without parsing. A share link whose port is missing
    // or cannot be read also falls back to 443, with a log line.
    if (!link.isShareLink())
        return 443;
    try {
        if (const auto port = ShareLinkReader::readVmess(link).port)
            return *port;
    } catch (const std::exception &) {
    }
    logLine(QStringLiteral("⚠️ [HALVOVPN] Could not parse port, using default 443"));
    return 443;
}

QCoro::Task<> WindowsKillSwitch::enable(std::optional<QString> serverIp, VmessLink::Link link) {
    QPointer self(this);
    // The turn lives in this frame, so it is held until the enable below ends.
    Turnstile::Turn turn = co_await _turns.take();
    // The kill switch may be destroyed while waiting for its turn, and then nothing is enabled.
    if (self)
        co_await enableInTurn(std::move(serverIp), std::move(link));
}

QCoro::Task<> WindowsKillSwitch::enableInTurn(std::optional<QString> serverIp, VmessLink::Link link) {
    QPointer self(this);
    logLine(QStringLiteral("🛡️ [HALVOVPN] Enabling Windows kill switch..."));
    QString address;
    int port = 443;
    std::optional<OutboundPolicy> original;
    // The exception is kept and rethrown after the try, so that self is checked before setStatus
    // touches any member.
    std::exception_ptr refused;
    QString refusal;
    try {
        // Rights first: without them nothing else can matter to the user.
        if (!co_await isRunningAsAdmin())
            throw AppError(QStringLiteral(
                "Administrator privileges required for Windows kill switch. Please run the app as Administrator."));
        if (!serverIp)
            throw AppError(QStringLiteral("No server selected for Windows kill switch"));
        address = *serverIp;
        port = serverPort(link);
        const QString unreachable = QStringLiteral("Cannot reach VPN server at %1:%2").arg(address).arg(port);
        // A value from the backend enters a command line only as a dotted IPv4 address.
        if (!Validators::isDottedIpv4(address))
            throw AppError(unreachable);
        if (!co_await testConnectivity(address, port))
            throw AppError(unreachable);
        // Checked before actionsToPutBack, which reads the object's members.
        if (!self)
            co_return;
        // A block over actions that were not read could not be lifted to them.
        original = co_await actionsToPutBack();
        if (!original)
            throw AppError(QStringLiteral("Could not read the firewall profiles' outbound actions"));
    } catch (const std::exception &error) {
        refused = std::current_exception();
        refusal = errorText(error);
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was changed yet, so nothing is undone.
        logLine(QStringLiteral("❌ [HALVOVPN] Error enabling Windows kill switch: ") + refusal);
        setStatus(QStringLiteral("Windows kill switch failed: ") + refusal);
        std::rethrow_exception(refused);
    }
    // original holds a value here, because every path that leaves it empty threw above.
    _originalPolicy = std::move(*original);
    co_await applyBlock(address, port);
}

QCoro::Task<std::optional<OutboundPolicy>> WindowsKillSwitch::actionsToPutBack() {
    // While a block is in force, or a state file says one was left in force, the profiles
    // read Block: the original actions saved then are kept instead.
    if (_active) {
        logLine(QStringLiteral("ℹ️ [HALVOVPN] Kill switch already in force, keeping the saved policy"));
        co_return _originalPolicy;
    }
    const KillSwitchState::Saved saved = KillSwitchState::read();
    // A readable file from an earlier run takes precedence over a live read, which could show that
    // run's Block.
    if (saved.presence == KillSwitchState::Presence::readable)
        co_return saved.originalOutbound;
    // With the file absent or corrupt, the live read is used. It gives none when any profile
    // cannot be read, which ends the enable.
    co_return co_await FirewallPolicy::readExactly();
}

QCoro::Task<> WindowsKillSwitch::applyBlock(QString address, int port) {
    QPointer self(this);
    std::exception_ptr failed;
    QString failure;
    try {
        // The state file and its watchdog come before any rule or block, so that a block is
        // never in force without them. Without the file a later start could not tell the
        // client's block from the user's own, so a file that cannot be written ends the enable.
        KillSwitchState::write(_originalPolicy, _watchedPid);
        logLine(QStringLiteral("💾 [HALVOVPN] Windows kill switch state saved: ") + KillSwitchState::path());
        // The watchdog starts even if a later step fails. If putBack then confirms and deletes the
        // state file, the watchdog exits without touching the firewall.
        KillSwitchWatchdog::start(_watchedPid);
        co_await setupRules(address, port);
        // Block is set only after the rules are in, so the allowed traffic already has its rules
        // when outbound traffic is blocked.
        co_await FirewallPolicy::setAll(QStringLiteral("Block"));
        if (!self)
            co_return;
        setActive(true);
        setStatus(kActiveStatus);
        logLine(QStringLiteral("✅ [HALVOVPN] Windows kill switch enabled"));
    } catch (const std::exception &error) {
        failed = std::current_exception();
        failure = errorText(error);
    }
    // Nothing failed, or the object is gone; in either case there is nothing more to do here.
    if (!failed || !self)
        co_return;
    logLine(QStringLiteral("❌ [HALVOVPN] Error enabling Windows kill switch: ") + failure);
    logLine(QStringLiteral("🧹 [HALVOVPN] Cleaning up Windows kill switch on failure..."));
    // Undoes whatever part of the enable got in: it removes the rules, restores the saved actions,
    // and deletes the state file only if a read confirms them.
    co_await putBack(_originalPolicy);
    if (!self)
        co_return;
    setActive(false);
    setStatus(QStringLiteral("Windows kill switch failed: ") + failure);
    std::rethrow_exception(failed);
}

// These need nothing of the kill switch, which may go while the firewall is put back.
QCoro::Task<bool> WindowsKillSwitch::putBack(OutboundPolicy saved) {
    // Rules come off before the actions are restored, and the read back then checks both.
    co_await removeRules();
    const bool back = co_await restoreAndConfirm(std::move(saved));
    co_return back;
}

QCoro::Task<bool> WindowsKillSwitch::restoreAndConfirm(OutboundPolicy saved) {
    try {
        // A failed restore is only logged, because the read back below decides the result.
        co_await FirewallPolicy::restore(saved);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Windows cleanup error: ") + errorText(error));
    }
    const bool back = co_await confirmPutBack(std::move(saved));
    co_return back;
}

// Whatever the commands printed or returned, only a fresh read tells what is back.
QCoro::Task<bool> WindowsKillSwitch::confirmPutBack(OutboundPolicy expected) {
    // Awaited apart from the test: GCC 12 resumes a freed frame after a condition that awaits
    // a call with a moved argument.
    const bool back = co_await FirewallReadBack::showsBack(std::move(expected));
    if (!back) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Firewall not yet as it was, kill switch state kept for another try"));
        co_return false;
    }
    // Only a confirmed read removes the state file. Otherwise the watchdog or the next start still
    // finds it.
    removeStateFile();
    co_return true;
}

QCoro::Task<> WindowsKillSwitch::setupRules(QString address, int port) {
    const QString singBox = singBoxPath();
    // Checked before any netsh call, so a missing sing-box adds no rule at all.
    if (!QFileInfo::exists(singBox))
        throw AppError(QStringLiteral("sing-box.exe not found at ") + singBox +
                       QStringLiteral(" - cannot enable Windows kill switch"));
    const QList<QStringList> rules =
        ruleArguments(address, port, singBox, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    for (int i = 0; i < rules.size(); ++i) {
        // Only the four server rules end the enable when they fail. The other five log the failure
        // and go on.
        const bool strict = i < 4;
        try {
            co_await runNetsh(rules[i]);
            logLine(QStringLiteral("✅ [HALVOVPN] Firewall rule added: ") + ruleNames()[i]);
        } catch (const std::exception &error) {
            if (strict) {
                logLine(QStringLiteral("❌ [HALVOVPN] FAILED %1: %2").arg(ruleNames()[i], errorText(error)));
                throw;
            }
            logLine(QStringLiteral("⚠️ [HALVOVPN] %1 failed (non-critical): %2").arg(ruleNames()[i], errorText(error)));
        }
    }
    logLine(QStringLiteral("✅ [HALVOVPN] Firewall rules: 4 strict, 2 fallback, 1 DNS, 2 backend (9 in all)"));
}

QCoro::Task<> WindowsKillSwitch::runNetsh(QStringList arguments) {
    const CommandResult result = co_await Platform::commands().run(QStringLiteral("netsh"), arguments);
    // A non-zero exit becomes an AppError carrying both stderr and stdout.
    if (result.exitCode != 0)
        throw AppError(QStringLiteral("netsh failed (exit code %1): %2 %3")
                           .arg(result.exitCode)
                           .arg(result.stdErr.trimmed(), result.stdOut.trimmed()));
}

QCoro::Task<> WindowsKillSwitch::removeRules() {
    // By exact name: netsh takes a rule name literally, so a pattern would match nothing.
    int removed = 0;
    // Every name is tried, even after a failure. A failure whose text contains "No rules" is not
    // logged; any other failure is.
    for (const QString &name : ruleNames()) {
        QStringList arguments;
        arguments << QStringLiteral("advfirewall") << QStringLiteral("firewall") << QStringLiteral("delete")
                  << QStringLiteral("rule") << QStringLiteral("name=") + name;
        try {
            co_await runNetsh(arguments);
            ++removed;
        } catch (const std::exception &error) {
            // The text only picks the log line: what is gone is what the read back shows.
            const QString text = errorText(error);
            if (!text.contains(QLatin1String("No rules")))
                logLine(QStringLiteral("⚠️ [HALVOVPN] Could not delete %1: %2").arg(name, text));
        }
    }
    // The count covers only deletions that netsh reported as successful.
    logLine(removed > 0 ? QStringLiteral("🧹 [HALVOVPN] Deleted %1 HalvoVPN_* rules").arg(removed)
                        : QStringLiteral("ℹ️ [HALVOVPN] No matching rules found"));
}

QCoro::Task<> WindowsKillSwitch::removeAllPrefixedRules() {
    // PowerShell matches the wildcard, so rules of any earlier version go too.
    const CommandResult result = co_await Platform::commands().runPowerShell(QStringLiteral(
        "Get-NetFirewallRule -DisplayName 'HalvoVPN_*' -ErrorAction SilentlyContinue | Remove-NetFirewallRule"));
    // A failure here is only logged, never thrown.
    if (result.exitCode != 0)
        logLine(QStringLiteral("⚠️ [HALVOVPN] Rule clean-up reported: ") + result.stdErr.trimmed());
    else
        logLine(QStringLiteral("🧹 [HALVOVPN] Deleted all HalvoVPN_* rules (wildcard match)"));
}

void WindowsKillSwitch::removeStateFile() {
    // Errors are logged, not thrown, so a confirmed put-back still returns true when the file
    // cannot be deleted.
    try {
        if (KillSwitchState::exists()) {
            KillSwitchState::remove();
            logLine(QStringLiteral("🗑️ [HALVOVPN] Windows watchdog state file deleted"));
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Error cleaning Windows watchdog state: ") + errorText(error));
    }
}

QCoro::Task<bool> WindowsKillSwitch::disable() {
    QPointer self(this);
    Turnstile::Turn turn = co_await _turns.take();
    // If the object is destroyed while it waits for its turn, the disable reports not lifted.
    if (!self)
        co_return false;
    const bool lifted = co_await disableInTurn();
    co_return lifted;
}

QCoro::Task<bool> WindowsKillSwitch::disableInTurn() {
    // An enable that failed undid itself, and a lift that ran meanwhile left nothing.
    if (!_active)
        co_return true;
    QPointer self(this);
    logLine(QStringLiteral("🔓 [HALVOVPN] Disabling Windows kill switch..."));
    // _originalPolicy is passed by value into putBack, which keeps working if the object goes.
    const bool back = co_await putBack(_originalPolicy);
    // A failed confirmation keeps _active true and the state file in place, so a later disable
    // tries again.
    if (!back) {
        logLine(QStringLiteral("❌ [HALVOVPN] Error disabling Windows kill switch: the firewall does not read back as it was"));
        co_return false;
    }
    // The object is gone, but the firewall is confirmed back, so the disable reports success.
    if (!self)
        co_return true;
    setActive(false);
    setStatus(QString());
    logLine(QStringLiteral("✅ [HALVOVPN] Windows kill switch disabled"));
    co_return true;
}

QCoro::Task<> WindowsKillSwitch::panicCleanup() {
    QPointer self(this);
    // Runs the same recovery as a start, then marks the object inactive whatever the recovery
    // found.
    co_await recoverAtStartup();
    if (self)
        setActive(false);
}

QCoro::Task<> WindowsKillSwitch::recoverAtStartup() {
    try {
        // The wildcard removal comes first, so the rules of any earlier run are gone before the
        // profiles are touched.
        co_await removeAllPrefixedRules();
        const KillSwitchState::Saved saved = KillSwitchState::read();
        if (saved.presence == KillSwitchState::Presence::readable) {
            logLine(QStringLiteral("🧯 [HALVOVPN] Kill switch state found, restoring the saved policy..."));
            // The result is not used here. If the confirmation fails, the state file stays for the
            // next start.
            co_await restoreAndConfirm(saved.originalOutbound);
        } else if (saved.presence == KillSwitchState::Presence::absent) {
            // Every block of the client is preceded by its state file: a Block without one is
            // the user's own.
            logLine(QStringLiteral("ℹ️ [HALVOVPN] No kill switch state found, firewall profiles left as they are"));
        } else {
            co_await openBlockedProfiles();
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Windows panic cleanup error: ") + errorText(error));
    }
}

// A state file that cannot be read: a block of the client may be in force and the saved
// actions are lost, so every Block profile is opened.
QCoro::Task<> WindowsKillSwitch::openBlockedProfiles() {
    logLine(QStringLiteral("🔍 [HALVOVPN] No stored policy found, reading current policy for recovery..."));
    const std::optional<OutboundPolicy> current = co_await FirewallPolicy::readExactly();
    if (!current) {
        logLine(QStringLiteral("⚠️ [HALVOVPN] Firewall profiles not read, kill switch state kept for the next start"));
        co_return;
    }
    // A copy of the live read, with each Block changed to Allow, becomes the expected policy. For
    // example, Domain=Allow, Private=Block, Public=NotConfigured expects Private=Allow and the
    // other two as read.
    OutboundPolicy opened = *current;
    try {
        for (qsizetype i = 0; i < opened.size(); ++i) {
            if (opened[i].second != QLatin1String("Block"))
                continue;
            opened[i].second = QStringLiteral("Allow");
            const QStringList profile{opened[i].first}; // named: GCC 12 mishandles a temporary here
            co_await FirewallPolicy::set(profile, opened[i].second);
            logLine(QStringLiteral("🔓 [HALVOVPN] Restored Windows %1 from Block to Allow (safety default)").arg(opened[i].first));
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Windows cleanup error: ") + errorText(error));
    }
    // A confirmed read deletes the state file. If a set threw partway, later Block profiles are
    // still expected as Allow, so the confirmation fails and the file stays.
    co_await confirmPutBack(std::move(opened));
}

QCoro::Task<> WindowsKillSwitch::emergencyCleanup() {
    try {
        co_await removeAllPrefixedRules();
        // Opens all three profiles to Allow without reading or saving anything, and leaves the
        // state file as it is.
        co_await Platform::commands().runPowerShell(
            QStringLiteral("Set-NetFirewallProfile -Profile Domain,Private,Public -DefaultOutboundAction Allow"));
        logLine(QStringLiteral("🧯 [HALVOVPN] Emergency cleanup completed"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [HALVOVPN] Emergency cleanup error: ") + errorText(error));
    }
}

void WindowsKillSwitch::setActive(bool active) {
    // Emits only on a real change, so listeners never see a repeated value.
    if (_active == active)
        return;
    _active = active;
    emit isActiveChanged(active);
}

void WindowsKillSwitch::setStatus(const QString &status) {
    if (_status == status)
        return;
    _status = status;
    emit statusChanged(status);
}
