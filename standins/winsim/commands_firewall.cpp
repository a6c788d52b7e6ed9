// The firewall as the kill switch sees it: netsh rule add, the PowerShell profile policy
// read and set, the read back of the profiles and the prefixed rules, prefixed rule removal,
// Test-NetConnection, the tunnel adapter query, and the detached watchdog (powershell
// -WindowStyle Hidden), which waits for the watched process and then does to the simulated
// firewall what the real script does.
//
// State keys used here (besides "firewall"):
//   firewall.refuseRules: [rule names netsh refuses to add]
//   unreachable: ["address:port" that Test-NetConnection cannot reach]
#include "commands.h"
#include "machine.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The output order of the profile reads, and the only names Set-NetFirewallProfile accepts here,
// compared case-sensitively.
const QStringList kProfiles{QStringLiteral("Domain"), QStringLiteral("Private"), QStringLiteral("Public")};

// The outbound actions the set command accepts and the watchdog restores from the state file.
bool isAction(const QString &action) {
    return action == QLatin1String("Block") || action == QLatin1String("Allow") ||
           action == QLatin1String("NotConfigured");
}

// Returns a copy, so callers must insert the changed object back into state.
QJsonObject firewallOf(const QJsonObject &state) { return state.value("firewall").toObject(); }

// Creates the firewall, profiles or profile object when it is missing, and leaves the entry's
// other keys as they are.
void setProfile(QJsonObject &state, const QString &profile, const QString &action) {
    QJsonObject firewall = firewallOf(state);
    QJsonObject profiles = firewall.value("profiles").toObject();
    QJsonObject entry = profiles.value(profile).toObject();
    entry.insert("DefaultOutboundAction", action);
    profiles.insert(profile, entry);
    firewall.insert("profiles", profiles);
    state.insert("firewall", firewall);
}

// Keeps the other rules in their order; the prefix test ignores case.
void removeRulesWithPrefix(QJsonObject &state, const QString &prefix) {
    QJsonObject firewall = firewallOf(state);
    QJsonArray kept;
    for (const QJsonValue &rule : firewall.value("rules").toArray())
        if (!rule.toObject().value("name").toString().startsWith(prefix, Qt::CaseInsensitive))
            kept.append(rule);
    firewall.insert("rules", kept);
    state.insert("firewall", firewall);
}

// netsh advfirewall firewall add rule name=... dir=... action=... protocol=... [key=value...]
HandlerRegistration addRule("netsh advfirewall firewall add rule", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    static const QStringList head{"advfirewall", "firewall", "add", "rule"};
    // Needs the four head words plus at least one key=value.
    if (call.tool != QLatin1String("netsh") || call.args.size() < 5)
        return std::nullopt;
    for (int i = 0; i < head.size(); ++i)
        if (call.args[i].compare(head[i], Qt::CaseInsensitive) != 0)
            return std::nullopt;
    QJsonObject rule;
    for (const QString &arg : call.args.mid(head.size())) {
        const int eq = arg.indexOf(QLatin1Char('='));
        // Refuses an argument with no '=' or with an empty key, and then nothing is added.
        if (eq <= 0)
            return Reply{1, {}, QStringLiteral("A specified value is not valid: ") + arg + QLatin1Char('\n')};
        QString value = arg.mid(eq + 1);
        // One pair of surrounding double quotes is stripped, so name="A B" stores A B.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // Keys are lowercased, and a repeated key overwrites the earlier value.
        rule.insert(arg.left(eq).toLower(), value);
    }
    const QString name = rule.value("name").toString();
    if (name.isEmpty() || rule.value("dir").toString().isEmpty() || rule.value("action").toString().isEmpty())
        return Reply{1, {}, QStringLiteral("The rule needs a name, a direction and an action.\n")};
    QJsonObject firewall = firewallOf(state);
    // Names listed in refuseRules simulate a refused add: exit 1 and no rule stored.
    if (firewall.value("refuseRules").toArray().contains(name))
        return Reply{1, QStringLiteral("An error occurred while attempting to contact the Windows Defender Firewall service.\n"),
                     QStringLiteral("The requested operation requires elevation.\n")};
    QJsonArray rules = firewall.value("rules").toArray();
    rules.append(rule);
    firewall.insert("rules", rules);
    state.insert("firewall", firewall);
    return Reply{0, QStringLiteral("Ok.\r\n\r\n"), {}};
});

HandlerRegistration readPolicy("Get-NetFirewallProfile", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    // Compared after simplified(), so runs of whitespace and line breaks in the script collapse to
    // single spaces before the exact match.
    if (!isPowerShell(call) ||
        call.script.simplified() !=
            QLatin1String("Get-NetFirewallProfile | ForEach-Object { \"{0}={1}\" -f $_.Name, $_.DefaultOutboundAction }"))
        return std::nullopt;
    const QJsonObject profiles = firewallOf(state).value("profiles").toObject();
    QString out;
    // A profile with no stored action prints NotConfigured.
    for (const QString &profile : kProfiles)
        out += profile + QLatin1Char('=') +
               profiles.value(profile).toObject().value("DefaultOutboundAction").toString(QStringLiteral("NotConfigured")) +
               QStringLiteral("\r\n");
    return Reply{0, out, {}};
});

// The kill switch's read back: every profile's action, then each rule of the prefix.
HandlerRegistration readBack("Get-NetFirewallProfile and HalvoVPN_* rules", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    // Already written in the one-space form that simplified() produces, so it can be compared as
    // it stands.
    static const QString script = QStringLiteral(
        "try { "
        "Get-NetFirewallProfile -ErrorAction Stop | ForEach-Object { \"{0}={1}\" -f $_.Name, $_.DefaultOutboundAction } "
        "Get-NetFirewallRule -DisplayName 'HalvoVPN_*' -ErrorAction Stop | ForEach-Object { \"Rule={0}\" -f $_.DisplayName } "
        "} catch { exit 1 }");
    if (!isPowerShell(call) || call.script.simplified() != script)
        return std::nullopt;
    const QJsonObject firewall = firewallOf(state);
    const QJsonObject profiles = firewall.value("profiles").toObject();
    QString out;
    for (const QString &profile : kProfiles)
        out += profile + QLatin1Char('=') +
               profiles.value(profile).toObject().value("DefaultOutboundAction").toString(QStringLiteral("NotConfigured")) +
               QStringLiteral("\r\n");
    // Only rules with the prefix are printed, in their stored order. With none, only the three
    // profile lines come out.
    for (const QJsonValue &rule : firewall.value("rules").toArray()) {
        const QString name = rule.toObject().value("name").toString();
        if (name.startsWith(QLatin1String("HalvoVPN_"), Qt::CaseInsensitive))
            out += QStringLiteral("Rule=") + name + QStringLiteral("\r\n");
    }
    return Reply{0, out, {}};
});

HandlerRegistration setPolicy("Set-NetFirewallProfile", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    static const QRegularExpression pattern(
        QStringLiteral("\\ASet-NetFirewallProfile -Profile ([A-Za-z,]+) -DefaultOutboundAction ([A-Za-z]+)\\z"));
    if (!isPowerShell(call))
        return std::nullopt;
    const auto match = pattern.match(call.script.simplified());
    if (!match.hasMatch())
        return std::nullopt;
    // A list such as Domain,Public is split on commas.
    const QStringList names = match.captured(1).split(QLatin1Char(','));
    const QString action = match.captured(2);
    // Every name is checked before any profile changes, so one unknown name leaves all profiles
    // untouched.
    for (const QString &name : names)
        if (!kProfiles.contains(name))
            return Reply{1, {}, QStringLiteral("Set-NetFirewallProfile : No MSFT_NetFirewallProfile objects found with property 'Name' equal to '%1'.\n").arg(name)};
    if (!isAction(action))
        return Reply{1, {}, QStringLiteral("Set-NetFirewallProfile : Cannot bind parameter 'DefaultOutboundAction'.\n")};
    for (const QString &name : names)
        setProfile(state, name, action);
    return Reply{0, {}, {}};
});

HandlerRegistration removePrefixed("Remove-NetFirewallRule", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (!isPowerShell(call) ||
        call.script.simplified() !=
            QLatin1String("Get-NetFirewallRule -DisplayName 'HalvoVPN_*' -ErrorAction SilentlyContinue | Remove-NetFirewallRule"))
        return std::nullopt;
    // Exit 0 even when no rule matches, as -ErrorAction SilentlyContinue gives.
    removeRulesWithPrefix(state, QStringLiteral("HalvoVPN_"));
    return Reply{0, {}, {}};
});

HandlerRegistration testConnection("Test-NetConnection", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    static const QRegularExpression pattern(QStringLiteral(
        "\\ATest-NetConnection -ComputerName ([0-9.]+) -Port ([0-9]+) -InformationLevel Quiet\\z"));
    if (!isPowerShell(call))
        return std::nullopt;
    const auto match = pattern.match(call.script.simplified());
    if (!match.hasMatch())
        return std::nullopt;
    const QString target = match.captured(1) + QLatin1Char(':') + match.captured(2);
    const bool reachable = !state.value("unreachable").toArray().contains(target);
    // Exit 0 either way; the answer is the True or False text.
    return Reply{0, reachable ? QStringLiteral("True\r\n") : QStringLiteral("False\r\n"), {}};
});

HandlerRegistration tunAdapter("Get-NetAdapter HalvoVPN-Tun", [](QJsonObject &state, const Invocation &call) -> std::optional<Reply> {
    if (!isPowerShell(call) ||
        call.script.simplified() != QLatin1String("Get-NetAdapter -Name \"*HalvoVPN-Tun*\" | Select-Object -Property Name, Status"))
        return std::nullopt;
    QStringList rows;
    // Any adapter whose name contains the tunnel name, ignoring case, gives one row. The name is
    // padded to 30 columns to line up under the header, followed by Up or Disconnected.
    for (const QJsonValue &value : state.value("adapters").toArray()) {
        const QJsonObject adapter = value.toObject();
        const QString name = adapter.value("name").toString();
        if (name.contains(QLatin1String("HalvoVPN-Tun"), Qt::CaseInsensitive))
            rows << name.leftJustified(30) + QLatin1Char(' ') +
                        (adapter.value("up").toBool() ? QStringLiteral("Up") : QStringLiteral("Disconnected"));
    }
    // No match prints the error with exit 1.
    if (rows.isEmpty())
        return Reply{1, {}, QStringLiteral("Get-NetAdapter : No MSFT_NetAdapter objects found with property 'Name' equal to '*HalvoVPN-Tun*'.\n")};
    return Reply{0, QStringLiteral("\r\nName                           Status\r\n----                           ------\r\n") +
                        rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"), {}};
});

// ---- the watchdog ----

struct WatchdogOrder {
    // The process whose end triggers the restore.
    qint64 pid = 0;
    // The JSON file whose "originalOutbound" holds each profile's action to put back.
    QString statePath;
};

bool isSingleQuote(QChar c) {
    // The ASCII apostrophe and the four Unicode single quotation marks count alike.
    return c == QLatin1Char('\'') || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) ||
           c == QChar(0x201B);
}

// A PowerShell single-quoted literal that makes up the whole of text: it opens and ends at any
// of the single quotes, a quote doubled stands for the second one. None when text is anything
// else (an unescaped quote ends the literal early and leaves text behind it).
std::optional<QString> singleQuotedLiteral(const QString &text) {
    // 'C:\it''s' gives C:\it's, and the opening and closing quotes need not be the same kind.
    if (text.isEmpty() || !isSingleQuote(text.front()))
        return std::nullopt;
    QString value;
    for (qsizetype i = 1; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (isSingleQuote(c)) {
            // A single quote ends the literal, which is accepted only when that quote is the
            // text's last character.
            if (i + 1 >= text.size() || !isSingleQuote(text.at(i + 1)))
                return i + 1 == text.size() ? std::optional<QString>(value) : std::nullopt;
            c = text.at(++i);
        }
        value += c;
    }
    // Reached when the text ends inside the literal, with no closing quote.
    return std::nullopt;
}

std::optional<WatchdogOrder> readOrder(const QString &script) {
    // Both lines must start a line of the script (multiline anchors), and the pid must be all
    // digits.
    static const QRegularExpression pidLine(QStringLiteral("^\\$PidToWatch = ([0-9]+)$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression pathLine(QStringLiteral("^\\$StatePath = (.*)$"), QRegularExpression::MultilineOption);
    const auto pid = pidLine.match(script);
    const auto path = pathLine.match(script);
    // A script that never removes rules is not taken as a watchdog and is left to other handlers.
    if (!pid.hasMatch() || !path.hasMatch() || !script.contains(QLatin1String("Remove-NetFirewallRule")))
        return std::nullopt;
    // The value must be exactly one quoted literal; anything after the closing quote makes the
    // whole order nullopt.
    const std::optional<QString> statePath = singleQuotedLiteral(path.captured(1));
    if (!statePath)
        return std::nullopt;
    return WatchdogOrder{pid.captured(1).toLongLong(), *statePath};
}

// Signal 0 sends nothing and only checks. EPERM means the process exists but belongs to someone
// else.
bool processExists(qint64 pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

// What the script does once the watched process is gone.
void restoreFromStateFile(const QString &statePath) {
    QFile file(statePath);
    // With no state file nothing is done at all: profiles and rules stay as they are.
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // A file that cannot be read or is not a JSON object falls back to Allow on every profile.
    const bool readable = file.error() == QFile::NoError && error.error == QJsonParseError::NoError && document.isObject();
    Machine::update([&](QJsonObject &state) {
        if (readable) {
            const QJsonObject original = document.object().value("originalOutbound").toObject();
            for (const QString &profile : kProfiles) {
                const QString action = original.value(profile).toString();
                // A profile whose saved action is missing or not valid keeps its current action.
                if (isAction(action))
                    setProfile(state, profile, action);
            }
        } else {
            for (const QString &profile : kProfiles)
                setProfile(state, profile, QStringLiteral("Allow"));
        }
        // The prefixed rules go in both branches.
        removeRulesWithPrefix(state, QStringLiteral("HalvoVPN_"));
    });
    // Removed only after the update, so the file is read once and not used again.
    QFile::remove(statePath);
}

[[noreturn]] void runWatchdog(const WatchdogOrder &order) {
    ::setsid();
    // Inherited descriptors are closed, and 0-2 are pointed at /dev/null. A caller reading the
    // powershell output then sees it end, because the watchdog no longer holds those pipes open.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
    }
    // A real watchdog waits as long as the client runs; this one gives up after a day.
    for (int i = 0; i < 10 * 60 * 60 * 24 && processExists(order.pid); ++i)
        ::usleep(100 * 1000);
    // After the one-day limit with the process still alive, nothing is restored.
    if (!processExists(order.pid))
        restoreFromStateFile(order.statePath);
    ::_exit(0);
}

HandlerRegistration watchdog("powershell watchdog", [](QJsonObject &, const Invocation &call) -> std::optional<Reply> {
    // Only a hidden-window call can start a watchdog; the state argument is unused, because the
    // child changes the state later through its own Machine::update.
    if (!isPowerShell(call) || !call.args.contains(QStringLiteral("-WindowStyle")))
        return std::nullopt;
    const auto order = readOrder(call.script);
    if (!order)
        return std::nullopt;
    // The child never returns from runWatchdog. The Machine::update that runs this handler
    // therefore finishes only in the parent, and _exit skips the forked copy's destructors and
    // exit handlers.
    const pid_t child = ::fork();
    if (child == 0)
        runWatchdog(*order);
    if (child < 0)
        return Reply{1, {}, QStringLiteral("winsim: cannot start the watchdog\n")};
    // The parent answers at once with exit 0, as a detached start returns without waiting.
    return Reply{0, {}, {}};
});

} // namespace
