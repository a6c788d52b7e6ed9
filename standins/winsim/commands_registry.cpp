// reg query/add/delete of one value under the current user's Run key, as the client runs
// them for its start at log-on. Any other reg command line is unknown.
#include "commands.h"
#include "registry.h"

namespace {
const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kNotFound = QStringLiteral("ERROR: The system was unable to find the specified registry key or value.\r\n");
const QString kDone = QStringLiteral("The operation completed successfully.\r\n\r\n");

bool isRunKey(const QString &key) { return key.compare(kRunKey, Qt::CaseInsensitive) == 0; }

// reg query <key> /v <name>
std::optional<Reply> query(const QJsonObject &state, const QStringList &args) {
    if (args.size() != 4 || !isRunKey(args[1]) || args[2] != QLatin1String("/v"))
        return std::nullopt;
    const auto value = Registry::value(state, kRunKey, args[3]);
    if (!value)
        return Reply{1, {}, kNotFound};
    return Reply{0,
                 QStringLiteral("\r\n%1\r\n    %2    REG_SZ    %3\r\n\r\n")
                     .arg(kRunKey, args[3], value->value(QStringLiteral("value")).toString()),
                 {}};
}

// reg add <key> /v <name> /t REG_SZ /d <data> /f
std::optional<Reply> add(QJsonObject &state, const QStringList &args) {
    if (args.size() != 9 || !isRunKey(args[1]) || args[2] != QLatin1String("/v") || args[4] != QLatin1String("/t") ||
        args[5] != QLatin1String("REG_SZ") || args[6] != QLatin1String("/d") || args[8] != QLatin1String("/f"))
        return std::nullopt;
    Registry::setValue(state, kRunKey, args[3], QStringLiteral("String"), args[7]);
    return Reply{0, kDone, {}};
}

// reg delete <key> /v <name> /f
std::optional<Reply> remove(QJsonObject &state, const QStringList &args) {
    if (args.size() != 5 || !isRunKey(args[1]) || args[2] != QLatin1String("/v") || args[4] != QLatin1String("/f"))
        return std::nullopt;
    if (!Registry::deleteValue(state, kRunKey, args[3]))
        return Reply{1, {}, kNotFound};
    return Reply{0, kDone, {}};
}
} // namespace

static HandlerRegistration runKey("reg run key", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (call.tool != QLatin1String("reg") || call.args.isEmpty())
        return std::nullopt;
    const QString verb = call.args.first();
    if (verb == QLatin1String("query"))
        return query(state, call.args);
    if (verb == QLatin1String("add"))
        return add(state, call.args);
    if (verb == QLatin1String("delete"))
        return remove(state, call.args);
    return std::nullopt;
});
