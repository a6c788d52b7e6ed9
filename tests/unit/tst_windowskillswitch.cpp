/*
 * Tests the Windows kill switch and its helpers: firewall policy parsing, the read-back, the state
 * file and the watchdog script. The tests run against a fake command runner, fixed folders and a
 * manual clock installed through Platform and Clock, so every command is recorded and answered by
 * the test rather than run. init installs these and default answers for reachability and rule
 * deletion; cleanup deletes the state file and unhooks them. Tests script answers with on, hold
 * and release, drive enable, disable and the cleanup paths, then check the recorded command lines,
 * the profile settings filtered by policySets, the state file, and isActive/status. Several tests
 * check ordering: admin check first, watchdog before the first rule, state file before any block,
 * and lifts run in turn after a pending enable.
 */
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/core/logger.h"
#include "app/connection/killswitch/firewallpolicy.h"
#include "app/connection/killswitch/firewallreadback.h"
#include "app/connection/killswitch/killswitchstate.h"
#include "app/connection/killswitch/killswitchwatchdog.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientfolders.h"
#include "support/fakecommandrunner.h"
#include "support/serverfixtures.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Server address used for enables; the expected rule lines below are built around it and port
// 8443.
const QString kServer = QStringLiteral("203.0.113.10");
// An answer registered on this text serves the policy read, and per givenPolicy's comment the
// read-back as well.
const QString kPolicyRead = QStringLiteral("Get-NetFirewallProfile");
// Text that the read-back command carries, so givenReadBack answers only the read-back.
const QString kReadBack = QStringLiteral("Rule={0}");

// Builds a share link whose port is any JSON value, so tests can feed a number, a digit string, an
// out-of-range value or text with extra arguments in it.
QString vmessLink(const QJsonValue &port) {
    const QJsonObject object{{"v", "2"}, {"ps", "Frankfurt 1"}, {"add", kServer}, {"port", port}, {"id", "uuid"}};
    return ServerFixtures::shareLink(object);
}

// A successful command: exit code 0, the given standard output and no error output.
CommandResult ok(const QString &out = {}) { return CommandResult{0, out, {}}; }
} // namespace

class TestWindowsKillSwitch : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    // Recreated under _root in every init; _root itself lives as long as the test object, so all
    // tests share one temporary directory.
    std::unique_ptr<FixedFolders> _folders;
    std::unique_ptr<FakeCommandRunner> _runner;
    // Installed as the current clock in init, which fixes the timestamp written into the state
    // file.
    ManualClock _clock;

    FakeCommandRunner &runner() { return *_runner; }

    // Answers the policy read and the read back.
    void givenPolicy(const QString &lines) { runner().on(kPolicyRead, ok(lines)); }
    // Answers only the read back: the firewall as a lift or a clean-up left it.
    void givenReadBack(const QString &lines) { runner().on(kReadBack, ok(lines)); }

    // Enables with port 8443 unless another link is given; a failure propagates out of awaitTask
    // as the AppError.
    void enable(WindowsKillSwitch &killSwitch, const QString &config = vmessLink(8443)) {
        awaitTask(killSwitch.enable(kServer, VmessLink::read(config)));
    }

    // Returns the message of the AppError the enable threw, or an empty string when the enable
    // succeeded.
    QString enableFailure(WindowsKillSwitch &killSwitch, std::optional<QString> ip, const QString &config) {
        try {
            awaitTask(killSwitch.enable(ip, VmessLink::read(config)));
        } catch (const AppError &error) {
            return error.message();
        }
        return QString();
    }

    // Collects every Set-NetFirewallProfile call, each cut to start at that cmdlet so the
    // PowerShell wrapper does not matter. Calls with -WindowStyle are the detached watchdog, whose
    // script also contains the cmdlet, so they are skipped.
    QStringList policySets() const {
        QStringList sets;
        for (const auto &call : _runner->calls())
            if (!call.arguments.contains(QStringLiteral("-WindowStyle")) && // the watchdog's own script
                call.line().contains(QLatin1String("Set-NetFirewallProfile")))
                sets << call.line().mid(call.line().indexOf(QLatin1String("Set-NetFirewallProfile")));
        return sets;
    }

private slots:
    void init() {
        // Keeps log output off the test console.
        Logger::instance().setConsoleEnabled(false);
        Clock::setCurrent(&_clock);
        _folders = std::make_unique<FixedFolders>(_root.path());
        // The enable needs the tunnel executable present; one test removes it to see the refusal.
        QVERIFY(ClientFolders::placeEmptySingBox(*_folders));
        _runner = std::make_unique<FakeCommandRunner>();
        // Reachability answers True by default, so enables pass that check unless a test overrides
        // it.
        _runner->on(QStringLiteral("Test-NetConnection"), ok(QStringLiteral("True\r\n")));
        // Rule deletions report that no rule matches by default, as on a firewall holding none of
        // the client's rules.
        _runner->on(QStringLiteral("delete rule"), CommandResult{1, QStringLiteral("No rules match the specified criteria."), {}});
        Platform::setCommands(_runner.get());
        Platform::setFolders(_folders.get());
    }

    void cleanup() {
        // Removes the state file so no test inherits an active kill switch from another.
        QFile::remove(KillSwitchState::path());
        Platform::setCommands(nullptr);
        Platform::setFolders(nullptr);
        Clock::setCurrent(nullptr);
    }

    void enableAddsTheNineRulesThenBlocksAndStartsTheWatchdog() {
        // Three different actions make it visible whether each profile is saved and restored
        // exactly.
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        WindowsKillSwitch killSwitch;
        // This process id goes into the state file and into the watchdog's arguments.
        killSwitch.setWatchedProcessId(31337);
        enable(killSwitch);

        // Program paths are quoted in the rule lines.
        const QString singBox = QLatin1Char('"') + WindowsKillSwitch::singBoxPath() + QLatin1Char('"');
        const QString client = QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QLatin1Char('"');
        const QString head = QStringLiteral("netsh advfirewall firewall add rule name=HalvoVPN_");
        // The nine rules in order: four server-address rules (TCP and UDP, each for LAN and
        // wireless), two any-address port fallbacks, DNS on 53, then the client's HTTP and HTTPS.
        const QStringList expected{
            head + "Allow_SingBox_ServerIP_TCP_LAN dir=out action=allow protocol=tcp remoteip=203.0.113.10 remoteport=8443 program=" + singBox + " interfacetype=lan",
            head + "Allow_SingBox_ServerIP_TCP_Wireless dir=out action=allow protocol=tcp remoteip=203.0.113.10 remoteport=8443 program=" + singBox + " interfacetype=wireless",
            head + "Allow_SingBox_ServerIP_UDP_LAN dir=out action=allow protocol=udp remoteip=203.0.113.10 remoteport=8443 program=" + singBox + " interfacetype=lan",
            head + "Allow_SingBox_ServerIP_UDP_Wireless dir=out action=allow protocol=udp remoteip=203.0.113.10 remoteport=8443 program=" + singBox + " interfacetype=wireless",
            head + "Allow_SingBox_AnyIP_TCP_Port dir=out action=allow protocol=tcp remoteport=8443 program=" + singBox,
            head + "Allow_SingBox_AnyIP_UDP_Port dir=out action=allow protocol=udp remoteport=8443 program=" + singBox,
            head + "Allow_SingBox_DNS dir=out action=allow protocol=udp remoteport=53 program=" + singBox,
            head + "Allow_App_Backend_HTTP dir=out action=allow protocol=tcp remoteport=80 program=" + client,
            head + "Allow_App_Backend_HTTPS dir=out action=allow protocol=tcp remoteport=443 program=" + client,
        };
        QStringList added;
        for (const QString &line : runner().lines())
            if (line.startsWith(QLatin1String("netsh advfirewall firewall add rule")))
                added << line;
        QCOMPARE(added, expected);
        // A single call blocks outbound traffic on all three profiles at once.
        QCOMPARE(policySets(), QStringList{"Set-NetFirewallProfile -Profile Domain,Private,Public -DefaultOutboundAction Block"});
        QVERIFY(killSwitch.isActive());
        QCOMPARE(killSwitch.status(), QStringLiteral("Windows kill switch active - Network protected"));

        // The state file, keys in their fixed order, and the watchdog that reads it.
        QFile state(KillSwitchState::path());
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray text = state.readAll();
        // Key order is checked in the raw text, because a parsed QJsonObject does not keep it.
        QVERIFY(text.indexOf("killSwitchEnabled") < text.indexOf("rulePrefix"));
        QVERIFY(text.indexOf("originalOutbound") < text.indexOf("appPid"));
        const QJsonObject document = QJsonDocument::fromJson(text).object();
        QCOMPARE(document.value("appPid").toInteger(), 31337);
        QCOMPARE(document.value("originalOutbound").toObject(),
                 (QJsonObject{{"Domain", "Block"}, {"Private", "Allow"}, {"Public", "NotConfigured"}}));
        // The timestamp comes from the manual clock, so its value is fixed.
        QCOMPARE(document.value("timestamp").toString(), QStringLiteral("2026-01-01T12:00:00.000"));
        // The watchdog is watching before the first rule is added.
        const QList<FakeCommandRunner::Call> &calls = runner().calls();
        // The watchdog launch is the only call carrying -WindowStyle.
        const auto detached = std::find_if(calls.begin(), calls.end(), [](const FakeCommandRunner::Call &call) {
            return call.arguments.contains(QStringLiteral("-WindowStyle"));
        });
        QVERIFY(detached != calls.end());
        QCOMPARE(detached->tool, QStringLiteral("powershell"));
        QCOMPARE(detached->arguments, KillSwitchWatchdog::arguments(31337, KillSwitchState::path()));
        // The first rule line comes after the watchdog call; lines() and calls() are compared by
        // the same index.
        QVERIFY(runner().lines().indexOf(QRegularExpression(QStringLiteral("^netsh advfirewall firewall add rule.*"))) >
                int(detached - calls.begin()));
    }

    void aStateFileThatCannotBeWrittenEndsTheEnableBeforeAnyBlock() {
        givenPolicy(QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=Allow\r\n"));
        // A directory in place of the state file makes the write fail.
        QVERIFY(QDir().mkpath(KillSwitchState::path())); // a folder where the file belongs
        WindowsKillSwitch killSwitch;
        // The enable stops with the write error before any rule, watchdog launch or block.
        QVERIFY(enableFailure(killSwitch, kServer, vmessLink(8443)).startsWith(QStringLiteral("Cannot write kill switch state")));
        QCOMPARE(runner().count(QStringLiteral("add rule")), 0);
        QCOMPARE(runner().count(QStringLiteral("-WindowStyle Hidden")), 0);
        QVERIFY(!policySets().join(QLatin1Char('\n')).contains(QLatin1String("Block")));
        QVERIFY(!killSwitch.isActive());
        // cleanup's QFile::remove cannot delete a directory, so the test removes it here.
        QVERIFY(QDir().rmdir(KillSwitchState::path()));
    }

    void thePortComesFromTheShareLinkOnlyAsAValidInteger_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("port");
        QTest::newRow("number") << vmessLink(8443) << "8443";
        QTest::newRow("digits") << vmessLink(QStringLiteral("2053")) << "2053";
        // Out-of-range numbers, text carrying extra netsh arguments, non-vmess links and
        // undecodable links all fall back to port 443.
        QTest::newRow("out of range") << vmessLink(70000) << "443";
        QTest::newRow("not a number") << vmessLink(QStringLiteral("443 remoteip=any")) << "443";
        QTest::newRow("not a share link") << QStringLiteral("trojan://x") << "443";
        QTest::newRow("unreadable link") << QStringLiteral("vmess://%%%") << "443";
    }

    void thePortComesFromTheShareLinkOnlyAsAValidInteger() {
        QFETCH(QString, config);
        QFETCH(QString, port);
        WindowsKillSwitch killSwitch;
        enable(killSwitch, config);
        // The reachability test uses the chosen port exactly once.
        QCOMPARE(runner().count(QStringLiteral("-Port ") + port + QStringLiteral(" -InformationLevel Quiet")), 1);
        // Rules 1 to 6 carry the server port; rule 9 always has 443.
        QCOMPARE(runner().count(QStringLiteral("remoteport=") + port), port == "443" ? 7 : 6);
    }

    void refusalsBeforeAnyChange_data() {
        QTest::addColumn<std::optional<QString>>("ip");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("reachability");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("commands");
        // The administrator check comes first; a host name never reaches a command.
        QTest::newRow("no server") << std::optional<QString>() << true << "True" << "No server selected for Windows kill switch" << 1;
        QTest::newRow("host name") << std::optional<QString>("vpn.example.com") << true << "True"
                                   << "Cannot reach VPN server at vpn.example.com:8443" << 1;
        QTest::newRow("not administrator") << std::optional<QString>(kServer) << false << "True"
                                           << "Administrator privileges required for Windows kill switch. Please run the app as Administrator." << 1;
        // Without admin rights the admin refusal wins even when no server is given.
        QTest::newRow("not administrator, no server") << std::optional<QString>() << false << "True"
                                                      << "Administrator privileges required for Windows kill switch. Please run the app as Administrator." << 1;
        QTest::newRow("unreachable") << std::optional<QString>(kServer) << true << "False"
                                     << "Cannot reach VPN server at 203.0.113.10:8443" << 2;
    }

    void refusalsBeforeAnyChange() {
        QFETCH(std::optional<QString>, ip);
        QFETCH(bool, admin);
        QFETCH(QString, reachability);
        QFETCH(QString, message);
        QFETCH(int, commands);
        if (!admin)
            runner().on(QStringLiteral("net session"), CommandResult{2, {}, QStringLiteral("Access is denied.")});
        runner().on(QStringLiteral("Test-NetConnection"), ok(reachability + QStringLiteral("\r\n")));
        WindowsKillSwitch killSwitch;
        QCOMPARE(enableFailure(killSwitch, ip, vmessLink(8443)), message);
        QCOMPARE(runner().calls().size(), commands);
        // The administrator check is always the first command.
        QCOMPARE(runner().lines().first(), QStringLiteral("net session"));
        // The host name never appears in any recorded command line.
        for (const QString &line : runner().lines())
            QVERIFY2(!line.contains(QLatin1String("vpn.example.com")), qPrintable(line));
        QVERIFY(!killSwitch.isActive());
        // The status wraps the refusal message with a failure prefix.
        QCOMPARE(killSwitch.status(), QStringLiteral("Windows kill switch failed: Exception: ") + message);
        QVERIFY(!KillSwitchState::exists());
    }

    void aRefusedStrictRuleRollsBack() {
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        // Refuses the second strict rule, the TCP wireless one.
        runner().on(QStringLiteral("name=HalvoVPN_Allow_SingBox_ServerIP_TCP_Wireless dir=out"),
                    CommandResult{1, QStringLiteral("Error."), QStringLiteral("denied")});
        WindowsKillSwitch killSwitch;
        // The message has the form "netsh failed (exit code N): " followed by the error output and
        // then the standard output.
        QCOMPARE(enableFailure(killSwitch, kServer, vmessLink(8443)),
                 QStringLiteral("netsh failed (exit code 1): denied Error."));
        // Two add attempts: the first succeeded and the second was refused.
        QCOMPARE(runner().count(QStringLiteral("add rule")), 2);
        // The rollback deletes each of the nine rules exactly once, including rules never added.
        for (const QString &name : WindowsKillSwitch::ruleNames())
            QCOMPARE(runner().lines().count(QStringLiteral("netsh advfirewall firewall delete rule name=") + name), 1);
        // Never blocked, so restoring only puts back what was there.
        QVERIFY(!policySets().contains(QStringLiteral("Set-NetFirewallProfile -Profile Domain,Private,Public -DefaultOutboundAction Block")));
        QVERIFY(!killSwitch.isActive());
        QVERIFY(!KillSwitchState::exists());
    }

    void aRefusedFallbackRuleIsSkipped() {
        // Refuses one any-address fallback rule; this is not fatal.
        runner().on(QStringLiteral("name=HalvoVPN_Allow_SingBox_AnyIP_UDP_Port"), CommandResult{1, {}, QStringLiteral("denied")});
        WindowsKillSwitch killSwitch;
        enable(killSwitch);
        // All nine rules are still attempted and the kill switch ends up active.
        QCOMPARE(runner().count(QStringLiteral("add rule")), 9);
        QVERIFY(killSwitch.isActive());
    }

    void missingSingBoxFailsTheEnable() {
        // Removes the tunnel executable to trigger the refusal.
        QFile::remove(_folders->executableDir() + QStringLiteral("/sing-box.exe"));
        WindowsKillSwitch killSwitch;
        QVERIFY(enableFailure(killSwitch, kServer, vmessLink(8443))
                    .startsWith(QStringLiteral("sing-box.exe not found at ") + WindowsKillSwitch::singBoxPath()));
        // The refusal comes before any rule is added.
        QCOMPARE(runner().count(QStringLiteral("add rule")), 0);
    }

    void theLiftRestoresEveryProfileExactly() {
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        WindowsKillSwitch killSwitch;
        enable(killSwitch);
        // Clears the enable's commands so only the lift is counted.
        runner().clear();
        awaitTask(killSwitch.disable());
        // Each profile is restored in its own call with its saved action, rather than as one
        // combined call.
        QCOMPARE(policySets(), (QStringList{"Set-NetFirewallProfile -Profile Domain -DefaultOutboundAction Block",
                                            "Set-NetFirewallProfile -Profile Private -DefaultOutboundAction Allow",
                                            "Set-NetFirewallProfile -Profile Public -DefaultOutboundAction NotConfigured"}));
        // The lift deletes all nine rules.
        QCOMPARE(runner().count(QStringLiteral("delete rule name=HalvoVPN_")), 9);
        QVERIFY(!killSwitch.isActive());
        // After a lift the status is empty.
        QCOMPARE(killSwitch.status(), QString());
        QVERIFY(!KillSwitchState::exists());
    }

    // The kill switch goes (its controller closed) while the lift sets the profiles: the lift
    // still puts every profile back from its own copy of the saved policy.
    void aLiftOutlivingTheKillSwitchStillRestoresEveryProfile() {
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        auto killSwitch = std::make_unique<WindowsKillSwitch>();
        enable(*killSwitch);
        runner().clear();
        // Holding the profile commands pauses the lift partway through.
        runner().hold(QStringLiteral("Set-NetFirewallProfile"));
        bool done = false;
        // The coroutine starts at once and runs until it reaches the held command.
        [](WindowsKillSwitch &k, bool &out) -> QCoro::Task<> {
            co_await k.disable();
            out = true;
        }(*killSwitch, done);
        // Exactly one command is held: the lift is suspended inside the profile restore.
        QCOMPARE(runner().heldCount(), 1);
        // The kill switch is destroyed while its lift is suspended.
        killSwitch.reset();
        // Releasing resumes the lift, which finishes on its own copy of the policy.
        runner().release();
        QVERIFY(done);
        QCOMPARE(policySets(), (QStringList{"Set-NetFirewallProfile -Profile Domain -DefaultOutboundAction Block",
                                            "Set-NetFirewallProfile -Profile Private -DefaultOutboundAction Allow",
                                            "Set-NetFirewallProfile -Profile Public -DefaultOutboundAction NotConfigured"}));
    }

    // The kill switch turned on, its server's reachability test slow and failing; meanwhile
    // the setting is turned off (a lift) and the user disconnects or quits (another lift).
    // Each runs once, in turn, after the enable has ended.
    void liftsAskedDuringASlowFailingEnableRunOnceEachInTurn() {
        // Reachability fails, and it is held so the enable stays pending.
        runner().on(QStringLiteral("Test-NetConnection"), ok(QStringLiteral("False\r\n")));
        runner().hold(QStringLiteral("Test-NetConnection"));
        auto killSwitch = std::make_unique<WindowsKillSwitch>();
        QStringList log;
        [](WindowsKillSwitch &k, QStringList &out) -> QCoro::Task<> {
            try {
                co_await k.enable(kServer, VmessLink::read(vmessLink(8443)));
                out << QStringLiteral("enabled");
            } catch (const AppError &) {
                out << QStringLiteral("enable failed");
            }
        }(*killSwitch, log);
        // Records whether each lift reported the firewall as lifted.
        auto lift = [](WindowsKillSwitch &k, QStringList &out, QString name) -> QCoro::Task<> {
            const bool lifted = co_await k.disable();
            out << name + (lifted ? QStringLiteral(" lifted") : QStringLiteral(" not lifted"));
        };
        // Two lifts are asked while the enable is still pending.
        lift(*killSwitch, log, QStringLiteral("setting off"));
        lift(*killSwitch, log, QStringLiteral("disconnect"));
        QVERIFY(killSwitch->isInForceOrPending());
        // Only the reachability test is held; the queued lifts have run no command yet.
        QCOMPARE(runner().heldCount(), 1);
        runner().release();
        // Releasing lets the enable fail and then each lift run in turn.
        QTRY_COMPARE(log.size(), 3);
        QTest::qWait(50); // a turn handed on twice would resume a lift that has ended
        // The enable's failure comes first, then the lifts in the order asked; both report lifted.
        QCOMPARE(log, (QStringList{"enable failed", "setting off lifted", "disconnect lifted"}));
        QVERIFY(!killSwitch->isInForceOrPending());
        // A quit now finds nothing to wait for.
        lift(*killSwitch, log, QStringLiteral("quit"));
        QTRY_COMPARE(log.size(), 4);
        killSwitch.reset();
        QTest::qWait(50);
        // The enable failed at reachability, so no rule was ever added and no state file remains.
        QCOMPARE(runner().count(QStringLiteral("add rule")), 0);
        QVERIFY(!KillSwitchState::exists());
    }

    void aLiftNotReadBackKeepsTheBlockMarkedForAnotherTry() {
        // Public starts as NotConfigured, so restoring it is the step that can fail.
        givenPolicy(QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        WindowsKillSwitch killSwitch;
        enable(killSwitch);
        // Restoring Public fails.
        runner().on(QStringLiteral("-DefaultOutboundAction NotConfigured"), CommandResult{1, {}, QStringLiteral("busy")});
        // The read-back still shows Public blocked, so the lift reports false and keeps the kill
        // switch active with its state file.
        givenReadBack(QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=Block\r\n"));
        QVERIFY(!awaitTask(killSwitch.disable()));
        QVERIFY(killSwitch.isActive());
        QVERIFY(KillSwitchState::exists());
        // The next lift reads the firewall back as it was.
        givenReadBack(QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        // The second lift finds the profiles as saved, so it completes and removes the state file.
        QVERIFY(awaitTask(killSwitch.disable()));
        QVERIFY(!killSwitch.isActive());
        QVERIFY(!KillSwitchState::exists());
    }

    void aSecondEnableKeepsTheOriginalPolicy() {
        givenPolicy(QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        WindowsKillSwitch killSwitch;
        enable(killSwitch);
        // The firewall now blocks everywhere, as an active kill switch would leave it.
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=Block\r\nPublic=Block\r\n"));
        // A second enable must not take that blocked policy as the original.
        enable(killSwitch);
        const OutboundPolicy expected{{"Domain", "Allow"}, {"Private", "Allow"}, {"Public", "NotConfigured"}};
        QCOMPARE(killSwitch.originalPolicy(), expected);
        // A fresh controller (a restart after the tunnel dropped) trusts the state file.
        WindowsKillSwitch restarted;
        // The state file is still there, since nothing was lifted, so the new controller takes its
        // policy.
        enable(restarted);
        QCOMPARE(restarted.originalPolicy(), expected);
    }

    void policyLinesAreParsedStrictly() {
        // Leading and trailing spaces are trimmed; "Allow=x" is rejected; blank lines are skipped;
        // the later Public line wins; "Evil;rm" is not a profile; "Open" is not an action. Private
        // therefore drops out.
        const OutboundPolicy parsed = FirewallPolicy::parse(QStringLiteral(
            " Domain = Block \r\nPrivate=Allow=x\r\n\r\nPublic=Allow\nPublic=NotConfigured\nEvil;rm=Allow\nPrivate=Open\n"));
        QCOMPARE(parsed, (OutboundPolicy{{"Domain", "Block"}, {"Public", "NotConfigured"}}));
        // Text without a single valid line parses to an empty policy.
        QCOMPARE(FirewallPolicy::parse(QStringLiteral("garbage")), OutboundPolicy{});
    }

    // The profile reads are an answer only when they name every profile, whatever their
    // exit code, and a lost rule line cannot be told from a removed rule (hence the profile
    // lines around it).
    void aReadIsAnAnswerOnlyWhenItNamesEveryProfile_data() {
        QTest::addColumn<CommandResult>("answer");
        QTest::addColumn<bool>("answered");
        const QString all = QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n");
        QTest::newRow("every profile") << ok(all) << true;
        QTest::newRow("nothing") << ok() << false;
        // A localized error message names no profile, so it is not an answer.
        QTest::newRow("an error text") << ok(QStringLiteral("Get-NetFirewallProfile : Zugriff verweigert\r\n")) << false;
        QTest::newRow("a profile left out") << ok(QStringLiteral("Domain=Block\r\nPublic=NotConfigured\r\n")) << false;
        QTest::newRow("an unknown action") << ok(QStringLiteral("Domain=Block\r\nPrivate=Offen\r\nPublic=Allow\r\n")) << false;
        // Complete output with exit code 1 is still not taken as an answer.
        QTest::newRow("every profile, exit code 1") << CommandResult{1, all, {}} << false;
    }

    void aReadIsAnAnswerOnlyWhenItNamesEveryProfile() {
        QFETCH(CommandResult, answer);
        QFETCH(bool, answered);
        // The read and the read-back both match this text, so both get this row's answer.
        runner().on(kPolicyRead, answer);
        const std::optional<OutboundPolicy> policy = awaitTask(FirewallPolicy::readExactly());
        QCOMPARE(policy.has_value(), answered);
        if (answered)
            QCOMPARE(*policy, (OutboundPolicy{{"Domain", "Block"}, {"Private", "Allow"}, {"Public", "NotConfigured"}}));
        // The read-back gives the same verdict as the plain read.
        const std::optional<FirewallReadBack::Reading> reading = awaitTask(FirewallReadBack::read());
        QCOMPARE(reading.has_value(), answered);
    }

    void theReadBackNamesTheRulesLeft() {
        // Rule lines are interleaved with the profile lines, one of them for a rule outside the
        // nine.
        givenReadBack(QStringLiteral("Domain=Allow\r\nRule=HalvoVPN_Allow_SingBox_DNS\r\nPrivate=Allow\r\nPublic=Allow\r\n"
                                     "Rule=HalvoVPN_Old\r\n"));
        const std::optional<FirewallReadBack::Reading> reading = awaitTask(FirewallReadBack::read());
        QVERIFY(reading);
        // Every prefixed rule is listed in the order read, including ones that are not among the
        // nine.
        QCOMPARE(reading->prefixedRules, (QStringList{"HalvoVPN_Allow_SingBox_DNS", "HalvoVPN_Old"}));
        // The profiles match, but rules remain, so the firewall does not read as back.
        QVERIFY(!awaitTask(FirewallReadBack::showsBack({{"Domain", "Allow"}, {"Private", "Allow"}, {"Public", "Allow"}})));
        givenReadBack(QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=Allow\r\n"));
        // Matching profiles and no rules left means the firewall reads as back.
        QVERIFY(awaitTask(FirewallReadBack::showsBack({{"Domain", "Allow"}, {"Private", "Allow"}, {"Public", "Allow"}})));
        // What is to be back names every profile, or nothing reads as back.
        QVERIFY(!awaitTask(FirewallReadBack::showsBack({{"Domain", "Allow"}, {"Private", "Allow"}})));
    }

    void panicCleanupWithoutStateLeavesTheUsersProfiles() {
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=NotConfigured\r\nPublic=Allow\r\n"));
        WindowsKillSwitch killSwitch;
        awaitTask(killSwitch.panicCleanup());
        // Without a state file, panic cleanup queries the client's rules once to remove them.
        QCOMPARE(runner().count(QStringLiteral("Get-NetFirewallRule -DisplayName 'HalvoVPN_*'")), 1);
        // It changes no profile, not even Domain's Block, since nothing says what that profile was
        // before.
        QCOMPARE(policySets(), QStringList{});
    }

    // A state file that cannot say what every profile goes back to.
    void panicCleanupWithAnUnreadableStateTurnsBlockToAllow_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{ not json");
        QTest::newRow("a profile left out") << QByteArray(R"({"originalOutbound": {"Domain": "Block", "Public": "Allow"}})");
        QTest::newRow("an unknown action") << QByteArray(R"({"originalOutbound": {"Domain": "Block", "Private": "Offen", "Public": "Allow"}})");
    }

    void panicCleanupWithAnUnreadableStateTurnsBlockToAllow() {
        QFETCH(QByteArray, text);
        QFile state(KillSwitchState::path());
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(text);
        state.close();
        // Domain is blocked now; the other profiles are not.
        givenPolicy(QStringLiteral("Domain=Block\r\nPrivate=NotConfigured\r\nPublic=Allow\r\n"));
        givenReadBack(QStringLiteral("Domain=Allow\r\nPrivate=NotConfigured\r\nPublic=Allow\r\n"));
        WindowsKillSwitch killSwitch;
        awaitTask(killSwitch.panicCleanup());
        // Only the blocked profile is turned to Allow; NotConfigured and Allow are left as they
        // are.
        QCOMPARE(policySets(), QStringList{"Set-NetFirewallProfile -Profile Domain -DefaultOutboundAction Allow"});
        // The unreadable state file is removed once the cleanup is done.
        QVERIFY(!KillSwitchState::exists());
    }

    void panicCleanupRestoresFromTheStateFile() {
        // A valid state file holding the saved profiles and process id 99.
        KillSwitchState::write({{"Domain", "Block"}, {"Private", "Allow"}, {"Public", "NotConfigured"}}, 99);
        // The read-back matches the saved policy, so the restore is confirmed.
        givenReadBack(QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        WindowsKillSwitch killSwitch;
        awaitTask(killSwitch.panicCleanup());
        QCOMPARE(policySets(), (QStringList{"Set-NetFirewallProfile -Profile Domain -DefaultOutboundAction Block",
                                            "Set-NetFirewallProfile -Profile Private -DefaultOutboundAction Allow",
                                            "Set-NetFirewallProfile -Profile Public -DefaultOutboundAction NotConfigured"}));
        QVERIFY(!KillSwitchState::exists());
        // The profiles now are not what they were: only the read back asks them.
        QCOMPARE(runner().count(kPolicyRead), 1);
        QCOMPARE(runner().count(kReadBack), 1);
    }

    void emergencyCleanupAllowsAllAndKeepsTheStateFile() {
        WindowsKillSwitch killSwitch;
        enable(killSwitch);
        runner().clear();
        // Emergency cleanup runs on an enabled kill switch with the recorded commands cleared.
        awaitTask(killSwitch.emergencyCleanup());
        // One call allows outbound traffic on all three profiles, instead of restoring each one.
        QCOMPARE(policySets(), QStringList{"Set-NetFirewallProfile -Profile Domain,Private,Public -DefaultOutboundAction Allow"});
        QCOMPARE(runner().count(QStringLiteral("Get-NetFirewallRule -DisplayName 'HalvoVPN_*'")), 1);
        // Unlike a lift, emergency cleanup leaves the state file in place.
        QVERIFY(KillSwitchState::exists());
    }

    void theWatchdogScriptCarriesItsValuesAsLiterals() {
        // A path with an apostrophe tests the quoting.
        const QString path = QStringLiteral("C:/Users/o'neil/Documents/halvovpn_killswitch.json");
        const QString script = KillSwitchWatchdog::script(4321, path);
        // The process id is a bare number, and the path is a single-quoted literal with its
        // apostrophe doubled.
        QVERIFY(script.startsWith(QStringLiteral("$PidToWatch = 4321\n$StatePath = 'C:/Users/o''neil/Documents/halvovpn_killswitch.json'\n")));
        const QStringList arguments = KillSwitchWatchdog::arguments(4321, path);
        // The watchdog runs hidden, with no profile, with execution policy bypassed, and with the
        // script passed whole through -Command.
        QCOMPARE(arguments, (QStringList{"-NoProfile", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass", "-Command", script}));
    }
};

// No widgets are used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestWindowsKillSwitch)
#include "tst_windowskillswitch.moc"
