// A machine left behind by a client that died while connected is clean after the next start.
#include "app/utils/windowsnetworkcleanup.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const QString kKey = QStringLiteral("HKCU:\\Software\\HalvoVPN");
const QStringList kLegacyRules = {"HalvoVPN_KillSwitch_Block", "HalvoVPN_KillSwitch_Block_Wireless",
                                  "HalvoVPN_Allow_Server", "HalvoVPN_Allow_Server_Wireless"};

// What a crash while connected leaves: the record, the routes, static DNS and old rules.
void leaveUncleanEnd(SimulatedMachine &machine) {
    machine.setRegistryValue(kKey, "RoutesModified", "DWORD", 1);
    machine.setRegistryValue(kKey, "ServerIP", "String", "203.0.113.7");
    machine.setRegistryValue(kKey, "KillSwitchActive", "DWORD", 1);
    machine.addRoute("0.0.0.0", "128.0.0.0", "172.19.0.1");
    machine.addRoute("128.0.0.0", "128.0.0.0", "172.19.0.1");
    machine.addRoute("203.0.113.7", "255.255.255.255", "192.168.1.1");
    machine.setDns("Wi-Fi", {"1.1.1.1"});
    machine.setDns("Ethernet", {"1.1.1.1"});
    for (const QString &rule : kLegacyRules)
        machine.addFirewallRule(rule);
    machine.addFirewallRule("Someone_Elses_Rule");
}

bool networkIsClean(const SimulatedMachine &machine) {
    return !machine.hasRoute("0.0.0.0", "128.0.0.0") && !machine.hasRoute("128.0.0.0", "128.0.0.0") &&
           !machine.hasRoute("203.0.113.7", "255.255.255.255") && machine.dns("Wi-Fi") == QJsonValue("dhcp") &&
           machine.dns("Ethernet") == QJsonValue("dhcp") &&
           machine.firewallRuleNames() == QStringList{"Someone_Elses_Rule"} &&
           machine.registryValue(kKey, "RoutesModified").value_or(QJsonObject{}).value("value") == QJsonValue(0);
}
} // namespace

class StartupRecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void oneRunOfTheCleanupRestoresTheMachine() {
        SimulatedMachine machine;
        leaveUncleanEnd(machine);
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QVERIFY2(networkIsClean(machine), qPrintable(QJsonDocument(machine.state()).toJson()));
        QVERIFY(machine.hasRoute("0.0.0.0", "0.0.0.0")); // the machine's own default route stays
        // Only RoutesModified is cleared; the tunnel's own check reads the rest.
        QCOMPARE(machine.registryValue(kKey, "RoutesModified")->value("type").toString(), QStringLiteral("DWORD"));
        QCOMPARE(machine.registryValue(kKey, "ServerIP")->value("value").toString(), QStringLiteral("203.0.113.7"));
        QCOMPARE(machine.registryValue(kKey, "KillSwitchActive")->value("value").toInt(), 1);
        // Every command line was one winsim knew.
        for (const QString &line : machine.commandLines())
            QVERIFY2(line.startsWith("powershell") || line.startsWith("netsh") || line.startsWith("route"), qPrintable(line));
    }

    void aCleanMachineIsOnlyAsked_data() {
        QTest::addColumn<QJsonObject>("registry");
        QTest::newRow("RoutesModified 0") << QJsonObject{
            {kKey, QJsonObject{{"RoutesModified", QJsonObject{{"type", "DWORD"}, {"value", 0}}},
                               {"ServerIP", QJsonObject{{"type", "String"}, {"value", "203.0.113.7"}}}}}};
        QTest::newRow("no key") << QJsonObject{};
        QTest::newRow("key without the value") << QJsonObject{{kKey, QJsonObject{}}};
    }
    void aCleanMachineIsOnlyAsked() {
        QFETCH(QJsonObject, registry);
        SimulatedMachine machine(QJsonObject{{"registry", registry}});
        machine.addRoute("0.0.0.0", "128.0.0.0", "172.19.0.1"); // not ours to touch without the record
        const QJsonObject before = machine.state();
        awaitTask(WindowsNetworkCleanup::cleanupOrphanedRoutes());
        QCOMPARE(machine.commandLines().size(), 1);
        QJsonObject after = machine.state();
        after.insert("log", before.value("log"));
        QCOMPARE(after, before);
    }

    void theClientStartedOnADirtyMachineLeavesItClean() {
        SimulatedMachine machine;
        leaveUncleanEnd(machine);
        QTemporaryDir home;
        QDir(home.path()).mkpath("assets");
        QFile env(home.filePath("assets/.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("BASE_URL=http://127.0.0.1:9\n");
        env.close();

        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("HALVOVPN_ASSETS_DIR", home.filePath("assets"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QCoreApplication::applicationDirPath() + "/HalvoVPN", QStringList{});
        QVERIFY(client.waitForStarted());
        QString log;
        const auto logged = [&](const QString &text) {
            log += QString::fromUtf8(client.readAll());
            return log.contains(text);
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged("[MAIN] Running the root view"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(networkIsClean(machine), 30000);
        client.kill();
        client.waitForFinished();
        QVERIFY2(log.contains("[CLEANUP] Network restored successfully"), qPrintable(log));
        QVERIFY(log.indexOf("[CLEANUP] Network restored successfully") < log.indexOf("[MAIN] Initializing Windows desktop"));
    }
};

QTEST_GUILESS_MAIN(StartupRecoveryTest)
#include "tst_startuprecovery.moc"
