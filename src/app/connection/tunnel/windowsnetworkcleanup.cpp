#include "windowsnetworkcleanup.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "tunroutes.h"
#include "tunscripts.h"
#include "platform/commandrunner.h"
#include "platform/platform.h"


namespace {

// Rule names of older versions; the client creates none of them any more.
const QStringList kLegacyRules = {
    QStringLiteral("HalvoVPN_KillSwitch_Block"), QStringLiteral("HalvoVPN_KillSwitch_Block_Wireless"),
    QStringLiteral("HalvoVPN_Allow_Server"), QStringLiteral("HalvoVPN_Allow_Server_Wireless")};

const QStringList kHalfDefaultRoutes = {QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")};

// Prints the marker, on the next line the recorded server address and then the recorded
// interface DNS, while the record says routes were modified.
QString checkScript() {
    return QStringLiteral("$key = '%1'\n"
                          "if (Test-Path $key) {\n"
                          "    $record = Get-ItemProperty -Path $key -ErrorAction SilentlyContinue\n"
                          "    if ($record.RoutesModified -eq 1) {\n"
                          "        Write-Output 'CLEANUP_NEEDED'\n"
                          "        Write-Output $record.ServerIP\n"
                          "        Write-Output ('%2' + $record.OriginalDns)\n"
                          "    }\n"
                          "}")
        .arg(TunScripts::registryKey, TunScripts::dnsTag);
}

// Only RoutesModified: ServerIP and KillSwitchActive are left for the tunnel's own check.
QString clearScript() {
    return QStringLiteral("Set-ItemProperty -Path '%1' -Name 'RoutesModified' -Value 0 -Type DWord")
        .arg(TunScripts::registryKey);
}

QCoro::Task<TunScripts::RecordedChanges> checkForOrphanedRoutes() {
    const CommandResult result = co_await Platform::commands().runPowerShell(checkScript());
    co_return TunScripts::readRecord(result.stdOut);
}

// One command; false when it could not be started or did not take effect.
QCoro::Task<bool> runStep(QString tool, QStringList arguments) {
    try {
        const CommandResult result = co_await Platform::commands().run(tool, arguments);
        if (TunRoutes::putBack(result))
            co_return true;
        logLine(QStringLiteral("⚠️ [CLEANUP] %1 %2 exited with code %3")
                    .arg(tool, arguments.join(QLatin1Char(' ')))
                    .arg(result.exitCode));
        co_return false;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [CLEANUP] %1 %2 could not run: %3")
                    .arg(tool, arguments.join(QLatin1Char(' ')), errorText(error)));
        co_return false;
    }
}

// Each command is awaited in turn; one that cannot start does not keep the others from running.
QCoro::Task<bool> restoreNetwork(TunScripts::RecordedChanges record) {
    bool allRan = true;
    for (const QString &rule : kLegacyRules) {
        QStringList args;
        args << QStringLiteral("advfirewall") << QStringLiteral("firewall") << QStringLiteral("delete")
             << QStringLiteral("rule") << QStringLiteral("name=") + rule;
        allRan &= co_await runStep(QStringLiteral("netsh"), args);
    }
    for (const QString &half : kHalfDefaultRoutes) {
        QStringList args;
        args << QStringLiteral("delete") << half << QStringLiteral("mask") << QStringLiteral("128.0.0.0");
        allRan &= co_await runStep(QStringLiteral("route"), args);
    }
    for (const QString &serverIp : record.serverIps) {
        QStringList args;
        args << QStringLiteral("delete") << serverIp;
        allRan &= co_await runStep(QStringLiteral("route"), args);
    }
    if (record.serverIpRefused) {
        logLine(QStringLiteral("⚠️ [CLEANUP] Recorded server address is not a dotted IPv4 address; "
                               "its host route is not deleted"));
    }
    // Each interface back to the DNS it had: its static servers, or DHCP.
    for (const QString &adapter : TunDns::interfaces)
        for (const QStringList &args : TunRoutes::dnsRestore(adapter, record.savedDns))
            allRan &= co_await runStep(QStringLiteral("netsh"), args);
    co_return allRan;
}

} // namespace

QCoro::Task<> WindowsNetworkCleanup::cleanupOrphanedRoutes() {
    try {
        const TunScripts::RecordedChanges record = co_await checkForOrphanedRoutes();
        if (!record.changed)
            co_return;
        logLine(QStringLiteral("🔧 [CLEANUP] Detected broken network from previous crash"));
        if (!co_await restoreNetwork(record)) {
            // The record stays, so the next start tries again.
            logLine(QStringLiteral("❌ [CLEANUP] Failed: not every restore command could run"));
            co_return;
        }
        co_await Platform::commands().runPowerShell(clearScript());
        logLine(QStringLiteral("✅ [CLEANUP] Network restored successfully"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [CLEANUP] Failed: %1").arg(errorText(error)));
    } catch (...) {
        logLine(QStringLiteral("❌ [CLEANUP] Failed: unknown error"));
    }
}
