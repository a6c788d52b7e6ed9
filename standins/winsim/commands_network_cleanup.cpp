// The PowerShell script of the start-up network clean-up that sets the record's RoutesModified
// to 0, over state "registry" (the clean-up reads the record as the tunnel does).
#include "commands.h"
#include "registry.h"
#include "script.h"

namespace {

const QString kClear = QStringLiteral(R"ps(
Set-ItemProperty -Path '<<>>' -Name 'RoutesModified' -Value 0 -Type DWord
)ps");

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
