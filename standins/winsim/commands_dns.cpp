// netsh interface ip set dns / add dns over the "dns" of state "adapters", and the
// PowerShell read of each interface's DNS setting (its static servers, or DHCP).
#include "commands.h"
#include "ipv4.h"
#include "netshargs.h"

#include <QJsonArray>

namespace {

// The text the netsh DNS commands print on exit 1 when the arguments do not parse or a value is
// refused.
const QString kSyntax = QStringLiteral("The syntax supplied for this command is not valid. Check help for the correct syntax.\r\n");
// The text printed on exit 1 when the named interface is not among state "adapters".
const QString kNoInterface = QStringLiteral("The filename, directory name, or volume label syntax is incorrect.\r\n\r\n");

Reply fail(const QString &text) { return Reply{1, text, {}}; }

// Reads the parameters of the given names, positional ones in that order.
std::optional<QMap<QString, QString>> parameters(const QStringList &args, const QStringList &names,
                                                 const QStringList &optional) {
    QMap<QString, QString> values;
    int position = 0;
    for (const QString &arg : args) {
        const NetshParameter p = netshParameter(arg);
        if (p.key.isEmpty()) {
            while (position < names.size() && values.contains(names[position]))
                ++position;
            if (position >= names.size())
                return std::nullopt;
            values.insert(names[position++], p.value);
        } else if (names.contains(p.key) || optional.contains(p.key)) {
            if (values.contains(p.key))
                return std::nullopt;
            values.insert(p.key, p.value);
        } else
            return std::nullopt;
    }
    return values;
}

// Matches case-insensitively and returns the first adapter with that name, or -1 when there is
// none.
int adapterIndex(const QJsonArray &adapters, const QString &name) {
    for (int i = 0; i < adapters.size(); ++i)
        if (adapters[i].toObject().value("name").toString().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Reply setDns(QJsonObject &state, const QStringList &args) {
    const auto p = parameters(args, {"name", "source", "addr"}, {"register", "validate", "ddns", "suffix"});
    // name and source are required, while addr may be absent.
    if (!p || !p->contains("name") || !p->contains("source"))
        return fail(kSyntax);
    const QString source = p->value("source").toLower();
    QJsonArray adapters = state.value("adapters").toArray();
    const int at = adapterIndex(adapters, p->value("name"));
    // An empty object stands in when the adapter is missing, so the syntax checks below run first.
    // A bad address on a missing adapter is therefore reported as a syntax error rather than a
    // missing interface.
    QJsonObject adapter = at >= 0 ? adapters[at].toObject() : QJsonObject{};
    if (source == QLatin1String("dhcp")) {
        if (p->contains("addr"))
            return fail(kSyntax);
        if (at < 0)
            return fail(kNoInterface);
        adapter.insert("dns", "dhcp");
    } else if (source == QLatin1String("static")) {
        const QString addr = p->value("addr");
        // The address must be "none" in any case, or it must parse as IPv4.
        if (addr.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 && !parseIpv4(addr))
            return fail(kSyntax);
        if (at < 0)
            return fail(kNoInterface);
        // "none" clears the list to [], while an address replaces the whole list with that one
        // server.
        adapter.insert("dns", addr.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ? QJsonArray{}
                                                                                            : QJsonArray{addr});
    } else
        return fail(kSyntax);
    // Every branch that reaches this point has checked at >= 0. The changed copy is written back
    // into the array, and the array back into state.
    adapters[at] = adapter;
    state.insert("adapters", adapters);
    return Reply{0, {}, {}};
}

Reply addDns(QJsonObject &state, const QStringList &args) {
    const auto p = parameters(args, {"name", "addr", "index"}, {"validate"});
    // name and addr are required, and addr must parse as IPv4.
    if (!p || !p->contains("name") || !p->contains("addr") || !parseIpv4(p->value("addr")))
        return fail(kSyntax);
    QJsonArray adapters = state.value("adapters").toArray();
    const int at = adapterIndex(adapters, p->value("name"));
    if (at < 0)
        return fail(kNoInterface);
    QJsonObject adapter = adapters[at].toObject();
    // A "dhcp" string, or any other non-array value, starts an empty list.
    QJsonArray servers = adapter.value("dns").isArray() ? adapter.value("dns").toArray() : QJsonArray{};
    if (servers.contains(p->value("addr")))
        return fail(QStringLiteral("The object already exists.\r\n\r\n"));
    bool ok = true;
    // index counts from 1 and defaults to one past the end. A non-number makes ok false and is
    // reported as a syntax error.
    const int index = p->contains("index") ? p->value("index").toInt(&ok) : int(servers.size()) + 1;
    if (!ok || index < 1)
        return fail(kSyntax);
    // Inserts at index-1, capped at the end. With [a, b], index=1 gives [c, a, b], and index=9
    // gives min(8, 2)=2, which appends.
    servers.insert(std::min<int>(index - 1, servers.size()), p->value("addr"));
    adapter.insert("dns", servers);
    adapters[at] = adapter;
    state.insert("adapters", adapters);
    return Reply{0, {}, {}};
}

HandlerRegistration dnsCommands("netsh interface ip dns", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    // At least four arguments are needed because args[2] and args[3] are read. The first two must
    // be "interface ip" or "interface ipv4".
    if (call.tool != QLatin1String("netsh") || call.args.size() < 4 ||
        !(netshStartsWith(call.args, {"interface", "ip"}) || netshStartsWith(call.args, {"interface", "ipv4"})))
        return std::nullopt;
    const QString verb = call.args[2].toLower();
    const QString noun = call.args[3].toLower();
    if (noun != QLatin1String("dns") && noun != QLatin1String("dnsservers"))
        return std::nullopt;
    const QStringList rest = call.args.mid(4);
    if (verb == QLatin1String("set"))
        return setDns(state, rest);
    if (verb == QLatin1String("add"))
        return addDns(state, rest);
    // Any verb other than set or add is left to the other handlers.
    return std::nullopt;
});

// The call's script is matched against this text by matchScript (script.h). Its captures are the
// adapter names that are answered in order.
const QString kDnsRead = QStringLiteral(R"ps(
foreach ($name in @('<<>>', '<<>>')) {
  $adapter = Get-NetAdapter -Name $name -ErrorAction SilentlyContinue
  if ($adapter) {
    $path = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\' + $adapter.InterfaceGuid
    $servers = (Get-ItemProperty -Path $path -Name NameServer -ErrorAction SilentlyContinue).NameServer
    if ($servers) { Write-Output ($name + '=' + ($servers -replace '[ ,]+', ',')) } else { Write-Output ($name + '=dhcp') }
  } else { Write-Output ($name + '=absent') }
}
)ps");

HandlerRegistration dnsRead("powershell interface DNS read", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    const auto names = matchPowerShell(call, kDnsRead);
    if (!names)
        return std::nullopt;
    const QJsonArray adapters = state.value("adapters").toArray();
    QString out;
    // Each name prints one CRLF line: name=absent, name=a,b for static servers, or name=dhcp. An
    // empty static list also prints dhcp, as the script's if ($servers) does.
    for (const QString &name : *names) {
        const int at = adapterIndex(adapters, name);
        if (at < 0) {
            out += name + QStringLiteral("=absent\r\n");
            continue;
        }
        const QJsonValue dns = adapters[at].toObject().value("dns");
        QStringList servers;
        for (const QJsonValue &server : dns.toArray())
            servers << server.toString();
        out += name + QLatin1Char('=') + (servers.isEmpty() ? QStringLiteral("dhcp") : servers.join(QLatin1Char(','))) +
               QStringLiteral("\r\n");
    }
    return Reply{0, out, {}};
});

} // namespace
