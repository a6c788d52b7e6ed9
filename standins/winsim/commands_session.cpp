// net session: succeeds only while the simulated user has administrator rights.
#include "commands.h"

static HandlerRegistration netSession("net session", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (call.tool != QLatin1String("net") || call.args != QStringList{QStringLiteral("session")})
        return std::nullopt;
    if (state.value("admin").toBool(true))
        return Reply{0, QStringLiteral("There are no entries in the list.\n"), {}};
    return Reply{2, {}, QStringLiteral("System error 5 has occurred.\n\nAccess is denied.\n")};
});
