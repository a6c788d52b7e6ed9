// The two PowerShell scripts of the start-up network clean-up, over state "registry":
// the check that prints CLEANUP_NEEDED (and the recorded ServerIP and OriginalDns) while the record says
// routes were modified, and the clear that sets RoutesModified to 0.
#include "commands.h"
#include "registry.h"
#include "script.h"

namespace {

const QString kCheck = QStringLiteral(R"ps(
$key = '<<>>'
if (Test-Path $key) {
    $record = Get-ItemProperty -Path $key -ErrorAction SilentlyContinue
    if ($record.RoutesModified -eq 1) {
        Write-Output 'CLEANUP_NEEDED'
        Write-Output $record.ServerIP
        Write-Output ('OriginalDns=' + $record.OriginalDns)
    }
}
)ps");

const QString kClear = QStringLiteral(R"ps(
Set-ItemProperty -Path '<<>>' -Name 'RoutesModified' -Value 0 -Type DWord
)ps");

HandlerRegistration check("powershell network clean-up check", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    const auto captured = matchPowerShell(call, kCheck);
    if (!captured)
        return std::nullopt;
    const QString key = captured->at(0);
    const auto routesModified = Registry::value(state, key, QStringLiteral("RoutesModified"));
    if (routesModified && equalsOne(routesModified->value("value"))) {
        QString out = QStringLiteral("CLEANUP_NEEDED\r\n");
        // Write-Output of a missing value prints nothing, of an empty text an empty line.
        if (const auto serverIp = Registry::value(state, key, QStringLiteral("ServerIP")))
            out += serverIp->value("value").toVariant().toString() + QStringLiteral("\r\n");
        const auto dns = Registry::value(state, key, QStringLiteral("OriginalDns"));
        out += QStringLiteral("OriginalDns=") + (dns ? dns->value("value").toVariant().toString() : QString()) +
               QStringLiteral("\r\n");
        return Reply{0, out, {}};
    }
    return Reply{0, {}, {}};
});

HandlerRegistration clear("powershell network clean-up clear", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    const auto captured = matchPowerShell(call, kClear);
    if (!captured)
        return std::nullopt;
    const QString key = captured->at(0);
    if (!Registry::keyExists(state, key))
        return Reply{1, {}, QStringLiteral("Set-ItemProperty : Cannot find path '%1' because it does not exist.\r\n").arg(key)};
    Registry::setValue(state, key, QStringLiteral("RoutesModified"), QStringLiteral("DWORD"), 0);
    return Reply{0, {}, {}};
});

} // namespace
