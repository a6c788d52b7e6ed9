#include "app/core/logger.h"
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "support/testing.h"

namespace {
const QStringList kRestore = {
    "netsh advfirewall firewall delete rule name=HalvoVPN_KillSwitch_Block",
    "netsh advfirewall firewall delete rule name=HalvoVPN_KillSwitch_Block_Wireless",
    "netsh advfirewall firewall delete rule name=HalvoVPN_Allow_Server",
    "netsh advfirewall firewall delete rule name=HalvoVPN_Allow_Server_Wireless",
    "route delete 0.0.0.0 mask 128.0.0.0",
    "route delete 128.0.0.0 mask 128.0.0.0",
};
const QStringList kDns = {
    "netsh interface ip set dns name=\"Wi-Fi\" source=dhcp",
    "netsh interface ip set dns name=\"Ethernet\" source=dhcp",
};
bool isCheck(const FakeCommandRunner::Call &call) {
    return call.tool == "powershell" && call.arguments.last().contains("Write-Output 'CLEANUP_NEEDED'");
}
} // namespace

class WindowsNetworkCleanupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeCommandRunner> commands;

private slots:
    void init() {
        commands = std::make_unique<FakeCommandRunner>();
        Platform::setCommands(commands.get());
    }
    void cleanup() { Platform::setCommands(nullptr); }

    void restoresWhatTheRecordMarksAsLeftBehind_data() {
        QTest::addColumn<QString>("checkOutput");
        QTest::addColumn<QStringList>("hostRoute");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("dns");
        const QString both = "OriginalDns=Wi-Fi=dhcp|Ethernet=dhcp\r\n";
        QTest::newRow("with server address") << "CLEANUP_NEEDED\r\n203.0.113.7\r\n" + both
                                             << QStringList{"route delete 203.0.113.7"} << false << kDns;
        QTest::newRow("empty server address") << "CLEANUP_NEEDED\r\n\r\n" + both << QStringList{} << false << kDns;
        QTest::newRow("marker only") << "CLEANUP_NEEDED" << QStringList{} << false << kDns;
        // An interface the tunnel is not known to have changed keeps its DNS.
        QTest::newRow("DNS left alone") << "CLEANUP_NEEDED\r\n\r\nOriginalDns=Wi-Fi=unchanged|Ethernet=unchanged\r\n"
                                        << QStringList{} << false << QStringList{};
        QTest::newRow("the user's own DNS") << "CLEANUP_NEEDED\r\n\r\nOriginalDns=Wi-Fi=1.1.1.1|Ethernet=9.9.9.9,149.112.112.112\r\n"
                                            << QStringList{} << false
                                            << QStringList{"netsh interface ip set dns name=\"Wi-Fi\" source=static addr=1.1.1.1",
                                                           "netsh interface ip set dns name=\"Ethernet\" source=static addr=9.9.9.9",
                                                           "netsh interface ip add dns name=\"Ethernet\" addr=149.112.112.112 index=2"};
        // Never let a recorded value change what a command does.
        QTest::newRow("address with extra arguments") << "CLEANUP_NEEDED\n1.2.3.4 mask 0.0.0.0\n" + both << QStringList{} << true << kDns;
        QTest::newRow("host name") << "CLEANUP_NEEDED\nvpn.example.com\n" + both << QStringList{} << true << kDns;
    }
    void restoresWhatTheRecordMarksAsLeftBehind() {
        QFETCH(QString, checkOutput);
        QFETCH(QStringList, hostRoute);
        QFETCH(bool, refused);
        QFETCH(QStringList, dns);
        commands->on(isCheck, CommandResult{0, checkOutput, {}});
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QStringList lines = commands->lines();
        QVERIFY(lines.first().startsWith("powershell -NoProfile -Command $key = 'HKCU:\\Software\\HalvoVPN'"));
        QCOMPARE(lines.last(), QStringLiteral("powershell -NoProfile -Command Set-ItemProperty -Path "
                                              "'HKCU:\\Software\\HalvoVPN' -Name 'RoutesModified' -Value 0 -Type DWord"));
        QCOMPARE(lines.mid(1, lines.size() - 2), kRestore + hostRoute + dns);
        QVERIFY(log.indexOf("[CLEANUP] Detected broken network from previous crash") <
                log.indexOf("[CLEANUP] Network restored successfully"));
        QCOMPARE(log.contains("not a dotted IPv4 address"), refused);
    }

    void nothingBeyondTheCheckWhenTheRecordIsClean_data() {
        QTest::addColumn<CommandResult>("check");
        QTest::newRow("RoutesModified 0") << CommandResult{0, {}, {}};
        QTest::newRow("no key") << CommandResult{0, {}, {}};
        QTest::newRow("PowerShell failed") << CommandResult{1, {}, "error"};
    }
    void nothingBeyondTheCheckWhenTheRecordIsClean() {
        QFETCH(CommandResult, check);
        commands->on(isCheck, check);
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QCOMPARE(commands->calls().size(), 1);
        QVERIFY(!log.contains("[CLEANUP]"));
    }

    void aCheckThatCannotRunIsLoggedAndStartUpGoesOn() {
        commands->failToStart("powershell");
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QVERIFY(log.contains("❌ [CLEANUP] Failed: Exception: Failed to start powershell"));
    }

    // A tool that cannot start does not keep the other repairs from running, and the record
    // stays so that the next start tries again.
    void aRestoreCommandThatCannotRunKeepsTheRecord() {
        commands->on(isCheck, CommandResult{0, "CLEANUP_NEEDED\nOriginalDns=Wi-Fi=dhcp|Ethernet=dhcp\n", {}});
        commands->failToStart("netsh advfirewall");
        LogCapture log;
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QCOMPARE(commands->count("route delete"), 2);
        QCOMPARE(commands->count("source=dhcp"), 2);
        QCOMPARE(commands->count("Set-ItemProperty"), 0);
        QVERIFY(log.contains("❌ [CLEANUP] Failed:"));
        QVERIFY(!log.contains("Network restored successfully"));
    }
};

Q_DECLARE_METATYPE(CommandResult)
QTEST_GUILESS_MAIN(WindowsNetworkCleanupTest)
#include "tst_windowsnetworkcleanup.moc"
