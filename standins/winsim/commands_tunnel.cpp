// The tunnel's command lines: its registry record (write and read; values
// RoutesModified, ServerIP, KillSwitchActive, OriginalDns), the clean-up
// of its firewall rules, and `taskkill /f /im sing-box.exe`, which ends the stand-in
// sing-box processes listed under "processes" and removes the adapters they own (WinTun
// removes the adapter of a process that ended).
#include "commands.h"
#include "registry.h"
#include "script.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <csignal>

namespace {

// Each <<>> is a slot whose text matchPowerShell captures in order: key, RoutesModified, ServerIP,
// KillSwitchActive, OriginalDns, read back as captures 0 to 4.
const QString kWrite = QStringLiteral(R"ps(
$key = '<<>>'
if (-not (Test-Path $key)) { New-Item -Path $key -Force | Out-Null }
Set-ItemProperty -Path $key -Name 'RoutesModified' -Value <<>> -Type DWord
Set-ItemProperty -Path $key -Name 'ServerIP' -Value '<<>>' -Type String
Set-ItemProperty -Path $key -Name 'KillSwitchActive' -Value <<>> -Type DWord
Set-ItemProperty -Path $key -Name 'OriginalDns' -Value '<<>>' -Type String
)ps");

// Its one slot is the key path. The handler answers with the four lines and the end marker this
// script prints.
const QString kRecordRead = QStringLiteral(R"ps(
$key = '<<>>'
$values = Get-ItemProperty -Path $key -ErrorAction SilentlyContinue
Write-Output ('RoutesModified=' + $values.RoutesModified)
Write-Output ('ServerIP=' + $values.ServerIP)
Write-Output ('KillSwitchActive=' + $values.KillSwitchActive)
Write-Output ('OriginalDns=' + $values.OriginalDns)
Write-Output 'RecordEnd'
)ps");

// This script has no slots. The handler accepts it only when its normalised text equals this one.
const QString kRuleCleanup = QStringLiteral(R"ps(
Get-NetFirewallRule -DisplayName 'HalvoVPN-Tun*' -ErrorAction SilentlyContinue | Remove-NetFirewallRule -Confirm:$false -ErrorAction SilentlyContinue
Get-NetFirewallRule -Name 'HalvoVPN-Tun*' -ErrorAction SilentlyContinue | Remove-NetFirewallRule -Confirm:$false -ErrorAction SilentlyContinue
Write-Output 'Cleanup completed'
)ps");

// A value as PowerShell prints it: its text, nothing when missing.
QString recordedText(const QJsonObject &state, const QString &key, const QString &name) {
    const auto entry = Registry::value(state, key, name);
    // A DWORD is stored as a JSON number and is printed through QVariant, so a stored 1 prints as
    // "1". A missing value gives an empty text, so the line reads "ServerIP=".
    return entry ? entry->value("value").toVariant().toString() : QString();
}

// For example, "1" gives 1, while "yes" or an empty capture gives nothing.
std::optional<int> dword(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

HandlerRegistration registryWrite("powershell tunnel registry write", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    const auto captured = matchPowerShell(call, kWrite);
    if (!captured)
        return std::nullopt;
    const QString key = captured->at(0);
    const auto routesModified = dword(captured->at(1));
    const auto killSwitch = dword(captured->at(3));
    // Both DWORD texts are checked before anything is written, so a bad number leaves the registry
    // untouched.
    if (!routesModified || !killSwitch)
        return Reply{1, {}, QStringLiteral("Set-ItemProperty : Cannot convert value to type System.UInt32.\r\n")};
    // The key is created first, as the script's New-Item does, and then the four values are set
    // under it.
    Registry::createKey(state, key);
    Registry::setValue(state, key, QStringLiteral("RoutesModified"), QStringLiteral("DWORD"), *routesModified);
    Registry::setValue(state, key, QStringLiteral("ServerIP"), QStringLiteral("String"), captured->at(2));
    Registry::setValue(state, key, QStringLiteral("KillSwitchActive"), QStringLiteral("DWORD"), *killSwitch);
    Registry::setValue(state, key, QStringLiteral("OriginalDns"), QStringLiteral("String"), captured->at(4));
    return Reply{0, {}, {}};
});

// A missing key still answers with exit code 0 and four empty values, as the script's
// SilentlyContinue allows. The lines always come in the same fixed order, ending with RecordEnd.
HandlerRegistration recordRead("powershell tunnel record read", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    const auto captured = matchPowerShell(call, kRecordRead);
    if (!captured)
        return std::nullopt;
    const QString key = captured->at(0);
    QString out;
    for (const char *name : {"RoutesModified", "ServerIP", "KillSwitchActive", "OriginalDns"})
        out += QLatin1String(name) + QLatin1Char('=') + recordedText(state, key, QLatin1String(name)) + QStringLiteral("\r\n");
    return Reply{0, out + QStringLiteral("RecordEnd\r\n"), {}};
});

HandlerRegistration ruleCleanup("powershell tunnel firewall rule clean-up", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (!isPowerShell(call) || normalisedScript(call.script) != normalisedScript(kRuleCleanup))
        return std::nullopt;
    // The wildcard is anchored and ignores case, so "halvovpn-tun-dns" matches but
    // "X-HalvoVPN-Tun" does not.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(QStringLiteral("HalvoVPN-Tun*")),
                                     QRegularExpression::CaseInsensitiveOption);
    QJsonObject firewall = state.value("firewall").toObject();
    QJsonArray kept;
    for (const QJsonValue &value : firewall.value("rules").toArray()) {
        const QJsonObject rule = value.toObject();
        // A rule is removed when either its name or its display name matches. It is kept only when
        // neither matches.
        if (!pattern.match(rule.value("name").toString()).hasMatch() &&
            !pattern.match(rule.value("displayName").toString()).hasMatch())
            kept.append(rule);
    }
    firewall.insert("rules", kept);
    state.insert("firewall", firewall);
    // The answer is the same, with exit code 0, even when no rule was removed.
    return Reply{0, QStringLiteral("Cleanup completed\r\n"), {}};
});

HandlerRegistration taskkill("taskkill /f /im", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    // Exactly three arguments are accepted; /f and /im may be in any case.
    if (call.tool != QLatin1String("taskkill") || call.args.size() != 3 ||
        call.args[0].compare(QLatin1String("/f"), Qt::CaseInsensitive) != 0 ||
        call.args[1].compare(QLatin1String("/im"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString image = call.args[2];
    QJsonArray processes;
    QList<qint64> listed, ended;
    for (const QJsonValue &value : state.value("processes").toArray()) {
        const QJsonObject process = value.toObject();
        if (process.value("image").toString().compare(image, Qt::CaseInsensitive) != 0) {
            processes.append(process);
            continue;
        }
        // A process that was already killed hard only left its entry and its adapter behind.
        const qint64 pid = process.value("pid").toInteger();
        // Every entry with this image is listed and dropped from "processes", whether or not the
        // kill succeeds. Only a successful SIGKILL of a positive pid counts as ended.
        listed << pid;
        if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0)
            ended << pid;
    }
    state.insert("processes", processes);
    QJsonArray adapters;
    for (const QJsonValue &value : state.value("adapters").toArray()) {
        const QJsonObject adapter = value.toObject();
        // An adapter goes away when its owner is any listed pid, including one that had already
        // died. Adapters without owner_pid are kept.
        if (!adapter.contains("owner_pid") || !listed.contains(adapter.value("owner_pid").toInteger()))
            adapters.append(value);
    }
    state.insert("adapters", adapters);

    // Exit code 128 comes only when nothing was ended. The entries and adapters removed above are
    // still saved, because any reply leads to a save.
    if (ended.isEmpty())
        return Reply{128, {}, QStringLiteral("ERROR: The process \"%1\" not found.\r\n").arg(image)};
    QString out;
    for (qint64 pid : ended)
        out += QStringLiteral("SUCCESS: The process \"%1\" with PID %2 has been terminated.\r\n").arg(image).arg(pid);
    return Reply{0, out, {}};
});

} // namespace
