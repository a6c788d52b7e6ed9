// netsh advfirewall firewall delete rule name=NAME: removes every rule of that exact name
// (compared without regard to case, as the firewall does) from state firewall.rules.
#include "commands.h"
#include "netshargs.h"

#include <QJsonArray>

namespace {

HandlerRegistration deleteRule("netsh advfirewall firewall delete rule", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (call.tool != QLatin1String("netsh") || call.args.size() != 5 ||
        !netshStartsWith(call.args, {"advfirewall", "firewall", "delete", "rule"}))
        return std::nullopt;
    const NetshParameter name = netshParameter(call.args[4]);
    if (name.key != QLatin1String("name"))
        return std::nullopt;
    QJsonObject firewall = state.value("firewall").toObject();
    QJsonArray kept;
    int removed = 0;
    for (const QJsonValue &rule : firewall.value("rules").toArray()) {
        if (rule.toObject().value("name").toString().compare(name.value, Qt::CaseInsensitive) == 0)
            ++removed;
        else
            kept.append(rule);
    }
    if (removed == 0)
        return Reply{1, QStringLiteral("\r\nNo rules match the specified criteria.\r\n\r\n"), {}};
    firewall.insert("rules", kept);
    state.insert("firewall", firewall);
    return Reply{0, QStringLiteral("\r\nDeleted %1 rule(s).\r\nOk.\r\n\r\n").arg(removed), {}};
});

} // namespace
