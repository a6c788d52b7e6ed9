// winsim answers the Windows command lines the client runs as Windows does.
#include "app/connection/tunnel/tunroutes.h"
#include "app/connection/tunnel/tunscripts.h"
#include "platform/qprocesscommandrunner.h"
#include "script.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

namespace {
// Builds a fresh runner for every call and blocks in awaitTask until the command's CommandResult
// is ready, so each test line reads as one synchronous command.
CommandResult run(const QString &tool, const QStringList &args) {
    QProcessCommandRunner runner;
    return awaitTask(runner.run(tool, args));
}

QStringList words(const char *line) { return QString::fromLatin1(line).split(QLatin1Char(' ')); }

// The gateway as a route listing is read: the first line holding "0.0.0.0" with three fields.
QString firstGateway(const QString &listing) {
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (line.contains(QLatin1String("0.0.0.0")) && fields.size() >= 3)
            return fields[2];
    }
    // Reached when no row qualifies, as with the "None" listing, so callers get an empty string
    // rather than a stale gateway.
    return {};
}
} // namespace

// Most tests build a SimulatedMachine, run real command lines through QProcessCommandRunner, and
// then read the machine's state back to check what the command changed.
class WinsimTest : public QObject {
    Q_OBJECT
private slots:
    void routePrintListsActiveRoutesLikeWindows() {
        SimulatedMachine machine;
        machine.addRoute("0.0.0.0", "128.0.0.0", "172.19.0.1");
        machine.addRoute("128.0.0.0", "128.0.0.0", "172.19.0.1");
        const CommandResult result = run("route", words("print 0.0.0.0"));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.stdOut.contains("Active Routes:\r\nNetwork Destination        Netmask          Gateway       Interface  Metric\r\n"
                                       "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.100     25\r\n"
                                       "          0.0.0.0        128.0.0.0       172.19.0.1    192.168.1.100     25\r\n"
                                       "===="));
        QVERIFY(!result.stdOut.contains("128.0.0.0        128.0.0.0"));
        // The full default is listed before the tunnel's half-route, so a client reading the first
        // matching row finds the real gateway, not 172.19.0.1.
        QCOMPARE(firstGateway(result.stdOut), QStringLiteral("192.168.1.1"));

        // Writes the state JSON directly to empty the route table. The listing must still print
        // its header and banner, with "None" under Active Routes.
        machine.update([](QJsonObject &state) { state.insert("routes", QJsonArray{}); });
        const CommandResult empty = run("route", words("print 0.0.0.0"));
        QVERIFY(empty.stdOut.contains("IPv4 Route Table\r\n====") && empty.stdOut.contains("Active Routes:\r\n  None\r\n"));
        QCOMPARE(firstGateway(empty.stdOut), QString());
    }

    void routeAddAndDelete_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("routesAfter"); // "dest/mask/gateway"
        // def is present on every fresh machine, and routeAddAndDelete adds half and server, so
        // each row's expected list starts from these three. Added routes appear at the end.
        const QString def = "0.0.0.0/0.0.0.0/192.168.1.1", half = "0.0.0.0/128.0.0.0/172.19.0.1",
                      server = "203.0.113.7/255.255.255.255/192.168.1.1";
        QTest::newRow("add half-default") << "route add 128.0.0.0 mask 128.0.0.0 172.19.0.1" << 0 << " OK!"
                                          << QStringList{def, half, server, "128.0.0.0/128.0.0.0/172.19.0.1"};
        // MASK in upper case is accepted, and the metric is not part of the recorded
        // dest/mask/gateway triple.
        QTest::newRow("add with metric") << "route add 10.1.0.0 MASK 255.255.0.0 192.168.1.1 metric 5" << 0 << " OK!"
                                         << QStringList{def, half, server, "10.1.0.0/255.255.0.0/192.168.1.1"};
        // Same destination and mask as half, so the add fails with exit 1 and the table is
        // unchanged.
        QTest::newRow("add existing") << "route add 0.0.0.0 mask 128.0.0.0 172.19.0.1" << 1
                                      << "The route addition failed: The object already exists."
                                      << QStringList{def, half, server};
        QTest::newRow("add bad mask") << "route add 10.0.0.1 mask 255.0.0.0 192.168.1.1" << 1
                                      << "The specified mask parameter is invalid" << QStringList{def, half, server};
        QTest::newRow("add not an address") << "route add example.com mask 255.255.255.255 192.168.1.1" << 1
                                            << "The parameter is incorrect." << QStringList{def, half, server};
        QTest::newRow("delete half-default keeps default") << "route delete 0.0.0.0 mask 128.0.0.0" << 0 << " OK!"
                                                           << QStringList{def, server};
        QTest::newRow("delete host route") << "route delete 203.0.113.7" << 0 << " OK!" << QStringList{def, half};
        QTest::newRow("delete missing") << "route delete 128.0.0.0 mask 128.0.0.0" << 1
                                        << "The route deletion failed: Element not found." << QStringList{def, half, server};
    }
    void routeAddAndDelete() {
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QStringList, routesAfter);
        SimulatedMachine machine;
        machine.addRoute("0.0.0.0", "128.0.0.0", "172.19.0.1");
        machine.addRoute("203.0.113.7", "255.255.255.255", "192.168.1.1");
        // The first word is the tool and the rest are its arguments, matching how the rows are
        // written.
        QStringList args = line.split(' ');
        const QString tool = args.takeFirst();
        const CommandResult result = run(tool, args);
        QCOMPARE(result.exitCode, exitCode);
        // Prints the whole stdout on failure, since only a substring is compared.
        QVERIFY2(result.stdOut.contains(output), qPrintable(result.stdOut));
        QStringList routes;
        // Routes are read back in the machine's stored order, so the comparison also checks where
        // an added route lands.
        for (const QJsonValue &route : machine.routes())
            routes << QStringList{route["destination"].toString(), route["mask"].toString(), route["gateway"].toString()}.join('/');
        QCOMPARE(routes, routesAfter);
    }

    void interfaceDns_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Either the JSON array of static servers in order, or the string "dhcp".
        QTest::addColumn<QJsonValue>("wifiDns");
        QTest::newRow("static as the tunnel sets it")
            << QStringList{"interface", "ip", "set", "dns", "name=\"Wi-Fi\"", "source=static", "addr=1.1.1.1"} << 0
            << QJsonValue(QJsonArray{"1.1.1.1"});
        QTest::newRow("static by position") << QStringList{"interface", "ipv4", "set", "dns", "name=Wi-Fi", "static", "9.9.9.9"}
                                            << 0 << QJsonValue(QJsonArray{"9.9.9.9"});
        QTest::newRow("back to dhcp") << QStringList{"interface", "ip", "set", "dns", "name=\"Wi-Fi\"", "source=dhcp"} << 0
                                      << QJsonValue("dhcp");
        QTest::newRow("add a second server") << QStringList{"interface", "ip", "add", "dns", "name=\"Wi-Fi\"", "addr=8.8.4.4", "index=2"}
                                             << 0 << QJsonValue(QJsonArray{"8.8.8.8", "8.8.4.4"});
        QTest::newRow("name in another case") << QStringList{"interface", "ip", "set", "dns", "name=\"wi-fi\"", "source=dhcp"}
                                              << 0 << QJsonValue("dhcp");
        QTest::newRow("unknown adapter") << QStringList{"interface", "ip", "set", "dns", "name=\"Wi-Fi 2\"", "source=dhcp"}
                                         << 1 << QJsonValue(QJsonArray{"8.8.8.8"});
        QTest::newRow("address not IPv4") << QStringList{"interface", "ip", "set", "dns", "name=\"Wi-Fi\"", "source=static", "addr=dns.example"}
                                          << 1 << QJsonValue(QJsonArray{"8.8.8.8"});
    }
    void interfaceDns() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QJsonValue, wifiDns);
        SimulatedMachine machine;
        machine.setDns("Wi-Fi", {"8.8.8.8"});
        QCOMPARE(run("netsh", args).exitCode, exitCode);
        QCOMPARE(machine.dns("Wi-Fi"), wifiDns);
        QCOMPARE(machine.dns("Ethernet"), QJsonValue("dhcp"));
    }

    void firewallRuleDeletionByExactName() {
        SimulatedMachine machine;
        // Two rules share an exact name, and a third only starts with it. Deletion must remove
        // both duplicates, report 2, and leave the longer name, so the match is on the whole name.
        machine.addFirewallRule("HalvoVPN_Allow_Server");
        machine.addFirewallRule("HalvoVPN_Allow_Server");
        machine.addFirewallRule("HalvoVPN_Allow_Server_Wireless");
        const CommandResult removed = run("netsh", words("advfirewall firewall delete rule name=HalvoVPN_Allow_Server"));
        QCOMPARE(removed.exitCode, 0);
        QVERIFY(removed.stdOut.contains("Deleted 2 rule(s).\r\nOk."));
        QCOMPARE(machine.firewallRuleNames(), QStringList{"HalvoVPN_Allow_Server_Wireless"});

        // Deleting a name with no rules exits 1 and leaves the rule list unchanged.
        const CommandResult none = run("netsh", words("advfirewall firewall delete rule name=HalvoVPN_KillSwitch_Block"));
        QCOMPARE(none.exitCode, 1);
        QVERIFY(none.stdOut.contains("No rules match the specified criteria."));
        QCOMPARE(machine.firewallRuleNames(), QStringList{"HalvoVPN_Allow_Server_Wireless"});
    }

    void scriptsAreRecognisedByTheirStatements_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("captured"); // empty: no match
        QTest::newRow("as written") << "$key = 'HKCU:\\Software\\A'\nif (Test-Path $key) { Write-Output 'X' }"
                                    << QStringList{"HKCU:\\Software\\A"};
        QTest::newRow("other line breaks and indents") << "  $key = 'K'\r\n\r\nif (Test-Path $key) {\n    Write-Output 'X'\n}\n"
                                                       << QStringList{"K"};
        QTest::newRow("another statement") << "$key = 'K'\nif (Test-Path $key) { Remove-Item $key }" << QStringList{};
        QTest::newRow("a value that breaks out of its quotes") << "$key = 'K'; Remove-Item C:\\'\nif (Test-Path $key) { Write-Output 'X' }"
                                                               << QStringList{};
        QTest::newRow("more after the script") << "$key = 'K'\nif (Test-Path $key) { Write-Output 'X' }; Stop-Computer"
                                               << QStringList{};
    }
    void scriptsAreRecognisedByTheirStatements() {
        QFETCH(QString, script);
        QFETCH(QStringList, captured);
        // '<<>>' in the template marks the value to capture. Whitespace and line-break differences
        // still match, but any other statement, a value that closes its quote early, or trailing
        // text gives no match.
        const auto match = matchScript(script, "$key = '<<>>'\nif (Test-Path $key) { Write-Output 'X' }");
        QCOMPARE(match.value_or(QStringList{}), captured);
        // value_or alone cannot tell a failed match from a match with no captures, so presence is
        // checked separately.
        QCOMPARE(match.has_value(), !captured.isEmpty());
    }

    // Each interface's DNS as the client reads it before changing it, and the restore of a
    // static list, over the simulated adapters.
    void interfaceDnsIsReadAndPutBackInOrder() {
        SimulatedMachine machine;
        machine.setDns("Wi-Fi", {"9.9.9.9", "149.112.112.112"});
        // The read lists each interface as name=servers, comma-separated, or name=dhcp, each line
        // ending in CRLF, with Wi-Fi before Ethernet.
        const CommandResult read = awaitTask(QProcessCommandRunner().runPowerShell(TunScripts::dnsRead(TunDns::interfaces)));
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.stdOut, QStringLiteral("Wi-Fi=9.9.9.9,149.112.112.112\r\nEthernet=dhcp\r\n"));
        const DnsSettings saved = TunDns::parse(read.stdOut);
        // Overwrites Wi-Fi after the read, as the tunnel would, so the restore must bring back
        // both saved servers in their order.
        machine.setDns("Wi-Fi", {"1.1.1.1"});
        // Every netsh argument list produced for the restore must succeed, for every interface,
        // including Ethernet's dhcp setting.
        for (const QString &interfaceName : TunDns::interfaces)
            for (const QStringList &args : TunRoutes::dnsRestore(interfaceName, saved))
                QCOMPARE(run("netsh", args).exitCode, 0);
        QCOMPARE(machine.dns("Wi-Fi"), QJsonValue(QJsonArray{"9.9.9.9", "149.112.112.112"}));
        QCOMPARE(machine.dns("Ethernet"), QJsonValue("dhcp"));
    }

    void anEncodedScriptIsReadAsItsText() {
        SimulatedMachine machine;
        // Gives each firewall profile its own default outbound action, so the expected output
        // shows Block, Allow and NotConfigured.
        machine.setOutboundActions(mixedOutboundActions());
        const CommandResult read = awaitTask(QProcessCommandRunner().runPowerShell(
            "Get-NetFirewallProfile | ForEach-Object { \"{0}={1}\" -f $_.Name, $_.DefaultOutboundAction }"));
        QCOMPARE(read.stdOut, QStringLiteral("Domain=Block\r\nPrivate=Allow\r\nPublic=NotConfigured\r\n"));
        // The last recorded command line begins with the script's own text, so the machine sees
        // what the script says.
        QVERIFY(machine.commandLines().constLast().startsWith("powershell Get-NetFirewallProfile"));
        // An -EncodedCommand value that is not valid base64 fails with exit 1 and an error on
        // stderr.
        const CommandResult garbled = run("powershell", {"-NoProfile", "-EncodedCommand", "not base64!"});
        QCOMPARE(garbled.exitCode, 1);
        QVERIFY(garbled.stdErr.contains("-EncodedCommand is not valid"));
    }

    void unknownCommandLinesFailLoudly_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        // A route verb, a netsh context and a PowerShell command the simulator does not answer.
        QTest::newRow("route verb") << "route" << QStringList{"change", "0.0.0.0"};
        QTest::newRow("netsh") << "netsh" << QStringList{"wlan", "show", "profiles"};
        QTest::newRow("powershell") << "powershell" << QStringList{"-NoProfile", "-Command", "Get-Process"};
    }
    void unknownCommandLinesFailLoudly() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        SimulatedMachine machine;
        const CommandResult result = run(tool, args);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.stdErr.contains("winsim: unknown command line"));
        // An unknown line is still recorded, once, on a fresh machine.
        QCOMPARE(machine.commandLines().size(), 1);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(WinsimTest)
#include "tst_winsim.moc"
