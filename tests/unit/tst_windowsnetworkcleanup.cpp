/*
 * Drives WindowsNetworkCleanup::cleanupOrphanedRoutes against a FakeCommandRunner installed as the
 * platform's command runner, and checks the exact command lines it issues, the log it writes and
 * the registry record it leaves. Each test sets up the fake record or a canned answer, awaits the
 * cleanup, then compares what ran. The record decides what is undone: fixed firewall and
 * half-default route deletes, a host route for a sound ServerIP, and a DNS restore for each
 * interface. What the machine reads back afterwards, not what a command answers, decides whether
 * RoutesModified is cleared.
 */
#include "app/core/logger.h"
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "app/connection/tunnel/tunscripts.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "support/testing.h"

namespace {
// Sent first, in this order, whenever the record is marked, before any host route or DNS line; the
// data-driven test compares against this list exactly.
const QStringList kRestore = {
    "netsh advfirewall firewall delete rule name=HalvoVPN_KillSwitch_Block",
    "netsh advfirewall firewall delete rule name=HalvoVPN_KillSwitch_Block_Wireless",
    "netsh advfirewall firewall delete rule name=HalvoVPN_Allow_Server",
    "netsh advfirewall firewall delete rule name=HalvoVPN_Allow_Server_Wireless",
    "route delete 0.0.0.0 mask 128.0.0.0",
    "route delete 128.0.0.0 mask 128.0.0.0",
};
// What both interfaces get when the record says dhcp for them or saves no DNS at all, as in the
// rows whose savedDns is "Wi-Fi=dhcp|Ethernet=dhcp" or empty.
const QStringList kDns = {
    "netsh interface ip set dns name=\"Wi-Fi\" source=dhcp",
    "netsh interface ip set dns name=\"Ethernet\" source=dhcp",
};
// Matches only the PowerShell call whose script is the record read, so a canned answer given
// through on() reaches that one command and no other powershell call.
bool isRecordRead(const FakeCommandRunner::Call &call) {
    return call.tool == "powershell" && call.arguments.last() == TunScripts::recordRead();
}
} // namespace

class WindowsNetworkCleanupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeCommandRunner> commands;

private slots:
    // Each test gets a fresh runner, so recorded calls, canned answers and the fake record never
    // carry from one test into the next.
    void init() {
        commands = std::make_unique<FakeCommandRunner>();
        Platform::setCommands(commands.get());
    }
    void cleanup() { Platform::setCommands(nullptr); }

    // Each row gives the recorded ServerIP and OriginalDns, the host-route delete expected,
    // whether the address must be refused with a log line, and the DNS lines expected; refused
    // rows still expect kDns, because a refused address skips only the host route.
    void restoresWhatTheRecordMarksAsLeftBehind_data() {
        QTest::addColumn<QString>("serverIp");
        QTest::addColumn<QString>("savedDns");
        QTest::addColumn<QStringList>("hostRoute");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("dns");
        const QString both = "Wi-Fi=dhcp|Ethernet=dhcp";
        QTest::newRow("with server address") << "203.0.113.7" << both << QStringList{"route delete 203.0.113.7"} << false << kDns;
        QTest::newRow("empty server address") << "" << both << QStringList{} << false << kDns;
        QTest::newRow("nothing but the flag") << "" << "" << QStringList{} << false << kDns;
        // An interface the tunnel is not known to have changed keeps its DNS.
        QTest::newRow("DNS left alone") << "" << "Wi-Fi=unchanged|Ethernet=unchanged" << QStringList{} << false << QStringList{};
        QTest::newRow("the user's own DNS") << "" << "Wi-Fi=1.1.1.1|Ethernet=9.9.9.9,149.112.112.112" << QStringList{} << false
                                            << QStringList{"netsh interface ip set dns name=\"Wi-Fi\" source=static addr=1.1.1.1",
                                                           "netsh interface ip set dns name=\"Ethernet\" source=static addr=9.9.9.9",
                                                           "netsh interface ip add dns name=\"Ethernet\" addr=149.112.112.112 index=2"};
        // Never let a recorded value change what a command does.
        QTest::newRow("address with extra arguments") << "1.2.3.4 mask 0.0.0.0" << both << QStringList{} << true << kDns;
        // A host name is refused like extra arguments: only a dotted IPv4 address becomes a route
        // delete.
        QTest::newRow("host name") << "vpn.example.com" << both << QStringList{} << true << kDns;
    }
    void restoresWhatTheRecordMarksAsLeftBehind() {
        QFETCH(QString, serverIp);
        QFETCH(QString, savedDns);
        QFETCH(QStringList, hostRoute);
        QFETCH(bool, refused);
        QFETCH(QStringList, dns);
        // RoutesModified and KillSwitchActive are both 1, so every row is a record marked as left
        // behind.
        commands->network.setRecord(1, serverIp, 1, savedDns);
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QStringList lines = commands->lines();
        // The record read comes first and a write of RoutesModified=0 alone comes last; the other
        // fields are not touched by that write.
        QCOMPARE(lines.first(), "powershell -NoProfile -Command " + TunScripts::recordRead());
        QCOMPARE(lines.last(), QStringLiteral("powershell -NoProfile -Command Set-ItemProperty -Path "
                                              "'HKCU:\\Software\\HalvoVPN' -Name 'RoutesModified' -Value 0 -Type DWord"));
        // The restore, then the machine read back.
        QStringList readBack{"route print"};
        // The DNS is read back only when DNS lines were sent; the route table is read back every
        // time.
        if (!dns.isEmpty())
            readBack << "powershell -NoProfile -Command " + TunScripts::dnsRead(TunDns::interfaces);
        // mid(1, size - 2) drops the first and last lines checked above; with 12 lines it keeps
        // the 10 between them.
        QCOMPARE(lines.mid(1, lines.size() - 2), kRestore + hostRoute + dns + readBack);
        // The detection line must be logged before the success line.
        QVERIFY(log.indexOf("[CLEANUP] Detected broken network from previous crash") <
                log.indexOf("[CLEANUP] Network restored successfully"));
        // Only the two refused rows log the address refusal.
        QCOMPARE(log.contains("not a dotted IPv4 address"), refused);
        // The tunnel's own check clears the rest of the record.
        QCOMPARE(commands->network.recordValue("KillSwitchActive"), QStringLiteral("1"));
    }

    // A check answer and whether it counts as an answer. A clean or kill-switch-only record gets
    // no command after the read; a failed PowerShell, an empty answer, or one lacking a field is
    // logged as giving no answer.
    void nothingBeyondTheCheckWhenTheRecordIsClean_data() {
        QTest::addColumn<CommandResult>("check");
        QTest::addColumn<bool>("answered");
        // A complete answer lists four fields and ends with RecordEnd; the last row removes
        // ServerIP to show that a missing field makes the answer incomplete.
        const QString clean = "RoutesModified=0\r\nServerIP=\r\nKillSwitchActive=0\r\nOriginalDns=\r\nRecordEnd\r\n";
        QTest::newRow("RoutesModified 0") << CommandResult{0, clean, {}} << true;
        QTest::newRow("kill switch flag only: the tunnel's check") << CommandResult{0, QString(clean).replace("KillSwitchActive=0", "KillSwitchActive=1"), {}} << true;
        QTest::newRow("PowerShell failed") << CommandResult{1, {}, "error"} << false;
        QTest::newRow("an answer with nothing") << CommandResult{0, {}, {}} << false;
        QTest::newRow("an answer leaving a field out") << CommandResult{0, QString(clean).remove("ServerIP=\r\n"), {}} << false;
    }
    void nothingBeyondTheCheckWhenTheRecordIsClean() {
        QFETCH(CommandResult, check);
        QFETCH(bool, answered);
        commands->on(isRecordRead, check);
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        // One call in every row: the read itself, and nothing after it.
        QCOMPARE(commands->calls().size(), 1);
        QCOMPARE(log.contains("[CLEANUP] Failed: the registry record gives no answer"), !answered);
    }

    // PowerShell cannot launch at all; the cleanup still returns and logs the same no-answer
    // failure rather than throwing.
    void aCheckThatCannotRunIsLoggedAndStartUpGoesOn() {
        commands->failToStart("powershell");
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QVERIFY(log.contains("❌ [CLEANUP] Failed: the registry record gives no answer"));
    }

    // A tool that cannot start does not keep the other repairs from running, and what the
    // machine does not read as put back stays in the record, so that the next start tries again.
    void aRestoreCommandThatCannotRunKeepsTheRecord() {
        commands->network.setRecord(1, "203.0.113.7", 1, "Wi-Fi=dhcp|Ethernet=dhcp");
        commands->network.addRoute("203.0.113.7", "255.255.255.255", "192.168.1.1");
        commands->network.setDns("Ethernet", {"1.1.1.1"});
        // Only the host-route delete cannot start; three route deletes and two DHCP lines show
        // that the half-default deletes and the DNS repair still ran.
        commands->failToStart("route delete 203.0.113.7");
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QCOMPARE(commands->count("route delete"), 3);
        QCOMPARE(commands->count("source=dhcp"), 2);
        // The host route stays in the fake table, so RoutesModified and ServerIP are kept, while
        // the DNS, which reads back as restored, is recorded as unchanged for both interfaces.
        QCOMPARE(commands->network.recordValue("RoutesModified"), QStringLiteral("1"));
        QCOMPARE(commands->network.recordValue("ServerIP"), QStringLiteral("203.0.113.7"));
        QCOMPARE(commands->network.recordValue("OriginalDns"), QStringLiteral("Wi-Fi=unchanged|Ethernet=unchanged"));
        QVERIFY(log.contains("❌ [CLEANUP] Failed:"));
        QVERIFY(!log.contains("Network restored successfully"));
    }

    // Routes and DNS are read back in a form no language changes: a machine answering in
    // German is put back all the same, and an answer that only says it worked is not taken.
    void whatCountsIsTheMachineNotTheAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("reallyDone");
        // Exit 1 with localized text, but the route is absent from the table: it counts as done.
        // Exit 0 with the route still listed: not done.
        QTest::newRow("German: already gone") << "Fehler beim Löschen der Route: Element nicht gefunden." << 1 << true;
        QTest::newRow("exit 0, nothing done") << "" << 0 << false;
    }
    void whatCountsIsTheMachineNotTheAnswer() {
        QFETCH(QString, answer);
        QFETCH(int, exitCode);
        QFETCH(bool, reallyDone);
        commands->network.setRecord(1, "203.0.113.7", 1, "Wi-Fi=dhcp|Ethernet=dhcp");
        // The host route is put in the fake table only when the delete must not count as done, so
        // the table reads back the truth for each row.
        if (!reallyDone)
            commands->network.addRoute("203.0.113.7", "255.255.255.255", "192.168.1.1");
        // Every route delete answers with the row's code and text without changing the fake table.
        commands->on("route delete", CommandResult{exitCode, answer, {}});
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QCOMPARE(commands->count("source=dhcp"), 2);
        // RoutesModified follows the table read back: 0 when the route is gone, 1 when it is still
        // listed.
        QCOMPARE(commands->network.recordValue("RoutesModified"), reallyDone ? QStringLiteral("0") : QStringLiteral("1"));
    }
};

// Lets CommandResult be used as a QTest data column.
Q_DECLARE_METATYPE(CommandResult)
QTEST_GUILESS_MAIN(WindowsNetworkCleanupTest)
#include "tst_windowsnetworkcleanup.moc"
