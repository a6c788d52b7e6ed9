// A machine left behind by a client that died while connected is clean after the next start,
// wherever the client was killed.
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/logger.h"
#include "app/connection/killswitch/killswitchstate.h"
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientstart.h"
#include "support/serverfixtures.h"
#include "support/simulatedclient.h"
#include "support/simulateddrive.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <functional>

namespace {
const QString kServerIp = QStringLiteral("203.0.113.10");

QString serverLink() {
    return ServerFixtures::shareLink(QByteArray(R"({"ps":"Frankfurt 1","add":"203.0.113.10","port":"443",)"
                                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"ws","tls":"tls"})"));
}

// The connection engine of the client in a process of its own, the kill switch on: connects
// ("CONNECTED"), then in "disconnect" mode disconnects ("DISCONNECTED"), then waits to be killed.
int runClient(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ChildClient child(QString::fromLocal8Bit(argv[2]));
    ManualClock &clock = child.clock;
    const bool disconnect = QByteArray(argv[3]) == "disconnect";
    WindowsTunController tun;
    WindowsKillSwitch killSwitch;
    runWhileIdle(clock, tun.initializeTunService());
    const auto connected = runWhileIdle(clock, [](WindowsKillSwitch &ks, WindowsTunController &t) -> QCoro::Task<bool> {
        co_await ks.enable(kServerIp, VmessLink::read(serverLink()));
        const bool up = co_await t.connectTunVPN(VmessLink::read(serverLink()), kServerIp);
        co_return up;
    }(killSwitch, tun), 1);
    std::puts(connected.value_or(false) ? "CONNECTED" : "FAILED");
    std::fflush(stdout);
    if (disconnect) {
        runWhileIdle(clock, tun.disconnectTunVPN());
        runWhileIdle(clock, killSwitch.disable());
        std::puts("DISCONNECTED");
        std::fflush(stdout);
    }
    return app.exec();
}

void startClient(SimulatedClient &client) { QVERIFY(runWhileIdle(client.clock, startClientOnMachine())); }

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

    // A hard kill before each step of a connect and of a disconnect: the held command never
    // runs, the client is gone; then a start. The machine is as the user had it: routes, a
    // static DNS list, a profile the user blocked, no rule, no record, no state file.
    void aHardKillAtAnyStepLeavesNothingBehind_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("step"); // the held command line; empty: killed once done
        const QString record = QStringLiteral("powershell $key = 'HKCU:\\Software\\HalvoVPN' if (-not (Test-Path $key)) "
                                              "{ New-Item -Path $key -Force | Out-Null } Set-ItemProperty -Path $key "
                                              "-Name 'RoutesModified' -Value ");
        const QStringList connect{
            "net session",
            "powershell Test-NetConnection",
            "powershell Get-NetFirewallProfile",
            "powershell $PidToWatch",
            "netsh advfirewall firewall add rule name=HalvoVPN_Allow_SingBox_ServerIP_TCP_LAN",
            "netsh advfirewall firewall add rule name=HalvoVPN_Allow_App_Backend_HTTPS",
            "powershell Set-NetFirewallProfile -Profile Domain,Private,Public -DefaultOutboundAction Block",
            "route print 0.0.0.0",
            "powershell foreach ($name in @('Wi-Fi', 'Ethernet'))",
            record + "1",
            "route add 203.0.113.10",
            "route add 128.0.0.0 mask 128.0.0.0",
            "netsh interface ip set dns name=Wi-Fi source=static addr=1.1.1.1",
            "",
        };
        for (const QString &step : connect)
            QTest::addRow("connect: %s", step.isEmpty() ? "connected" : qPrintable(step.left(60))) << "connect" << step;
        const QStringList disconnect{
            "taskkill /f /im sing-box.exe",
            "route delete 0.0.0.0 mask 128.0.0.0",
            "route delete 203.0.113.10",
            "netsh interface ip set dns name=Wi-Fi source=static addr=9.9.9.9",
            "netsh interface ip add dns name=Wi-Fi addr=149.112.112.112",
            "netsh interface ip set dns name=Ethernet source=dhcp",
            record + "0",
            "netsh advfirewall firewall delete rule name=HalvoVPN_Allow_SingBox_ServerIP_TCP_LAN",
            "powershell Set-NetFirewallProfile -Profile Private -DefaultOutboundAction Allow",
            "",
        };
        for (const QString &step : disconnect)
            QTest::addRow("disconnect: %s", step.isEmpty() ? "disconnected" : qPrintable(step.left(60)))
                << "disconnect" << step;
    }
    void aHardKillAtAnyStepLeavesNothingBehind() {
        QFETCH(QString, mode);
        QFETCH(QString, step);
        SimulatedClient client;
        client.machine.setDns("Wi-Fi", {"9.9.9.9", "149.112.112.112"});
        client.machine.setOutboundActions(mixedOutboundActions());
        const QJsonObject before = comparableMachine(client.machine.state());
        if (!step.isEmpty())
            client.machine.hold(step);

        // In a process group of its own: the kill ends the client with every command it has in
        // flight, so none of them takes effect afterwards.
        QProcess process;
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), client.root.path(), mode});
        QVERIFY(process.waitForStarted());
        QString output;
        const QString done = mode == QLatin1String("connect") ? QStringLiteral("CONNECTED") : QStringLiteral("DISCONNECTED");
        const auto reached = [&] {
            output += QString::fromUtf8(process.readAllStandardOutput());
            return step.isEmpty() ? output.contains(done) : !client.machine.heldLines().isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(reached() || process.state() == QProcess::NotRunning, qPrintable(output), 60000);
        QVERIFY2(reached(), qPrintable(output));
        QVERIFY(!output.contains(QLatin1String("FAILED")));
        ::kill(-pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished());
        client.machine.endHeldCommands();
        // sing-box ends with its client (the job object on Windows), and its adapter with it.
        // The machine drops an ended process with its adapter, as Windows does.
        QTRY_VERIFY_WITH_TIMEOUT(client.machine.adaptersStartingWith(QStringLiteral("HalvoVPN-Tun")).isEmpty(), kHangLimitMs);

        startClient(client);
        // A watchdog that saw the client end may still be restoring the same actions.
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(client.machine.state()), before, 20000);
        QVERIFY(!KillSwitchState::exists());
        QVERIFY(QDir(client.folders.tempDir()).entryList({QStringLiteral("halvovpn_tun_*.json")}, QDir::Files).isEmpty());
    }

    // A store that cannot open (a folder in place of the preferences file) stops the services,
    // not the recovery: a kill switch left in force is lifted all the same.
    void aKillSwitchLeftInForceIsLiftedThoughTheStoreCannotOpen() {
        SimulatedClient client;
        client.machine.setOutboundActions(mixedOutboundActions());
        const QJsonObject before = comparableMachine(client.machine.state());
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), client.root.path(), "connect"});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForReadyRead(60000));
        QCOMPARE(process.readLine().trimmed(), QByteArray("CONNECTED"));
        // The client now runs with its home here; its state file moves there before the kill,
        // so the watchdog, which watches the old place, lifts nothing.
        const auto home = clientHome();
        QVERIFY(QDir(home->path()).mkpath("Documents"));
        QVERIFY(QFile::rename(KillSwitchState::path(), home->filePath("Documents/halvovpn_killswitch.json")));
        process.kill();
        QVERIFY(process.waitForFinished());
        QCOMPARE(client.machine.outboundActions().value("Private").toString(), QStringLiteral("Block"));
        QVERIFY(QDir(home->path()).mkpath("data/HalvoVPN/preferences.json")); // a folder where the file belongs
        const QString log = runClientUntilRootView(*home, [&] { return comparableMachine(client.machine.state()) == before; });
        QVERIFY2(log.contains("[MAIN] Critical initialization error"), qPrintable(log));
        QCOMPARE(comparableMachine(client.machine.state()), before);
    }

    void theClientStartedOnADirtyMachineLeavesItClean() {
        SimulatedMachine machine;
        leaveUncleanEnd(machine);
        const auto home = clientHome();
        const QString log = runClientUntilRootView(*home, [&] { return networkIsClean(machine); });
        QVERIFY2(log.contains("[CLEANUP] Network restored successfully"), qPrintable(log));
        QVERIFY(log.indexOf("[CLEANUP] Network restored successfully") < log.indexOf("[MAIN] Initializing Windows desktop"));
    }

private:
    // A home for the client: its assets with a .env that reaches no backend.
    static std::unique_ptr<QTemporaryDir> clientHome() {
        auto home = std::make_unique<QTemporaryDir>();
        QDir(home->path()).mkpath("assets");
        QFile env(home->filePath("assets/.env"));
        if (env.open(QIODevice::WriteOnly))
            env.write("BASE_URL=http://127.0.0.1:9\n");
        return home;
    }

    // Runs the client with its home in home (assets, data, documents) until it has started
    // its root view and clean() holds; returns what it logged.
    static QString runClientUntilRootView(const QTemporaryDir &home, const std::function<bool()> &clean) {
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
        if (!client.waitForStarted())
            return QStringLiteral("the client did not start");
        QString log;
        const auto logged = [&](const QString &text) {
            log += QString::fromUtf8(client.readAll());
            return log.contains(text);
        };
        QTest::qWaitFor([&] { return logged("[MAIN] Running the root view"); }, 30000);
        QTest::qWaitFor(clean, 30000);
        client.kill();
        client.waitForFinished();
        log += QString::fromUtf8(client.readAll());
        return log;
    }
};

int main(int argc, char **argv) {
    if (argc > 3 && QByteArray(argv[1]) == "--client")
        return runClient(argc, argv);
    QCoreApplication app(argc, argv);
    StartupRecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startuprecovery.moc"
