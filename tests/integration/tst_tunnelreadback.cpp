// The tunnel puts the machine back by what it reads of it, not by what a tool answered: reads
// that answer nothing or leave an item out, tools that speak another language, an interface
// that is gone while the tunnel is up, and restores the client could not finish. Each row
// ends with every tool working again and one more start, and the machine as the user had it
// (Ethernet with a static pair, Wi-Fi with the user's own 1.1.1.1).
#include "app/connection/tunnel/windowsnetworkcleanup.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/connection/tunnel/tunscripts.h"
#include "support/clientstart.h"
#include "support/faultycommandrunner.h"
#include "support/machinedifference.h"
#include "support/serverfixtures.h"
#include "support/simulatedclient.h"
#include "support/simulateddrive.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

namespace {

const QString kServerIp = QStringLiteral("203.0.113.10");
const QString kEarlierServer = QStringLiteral("198.51.100.7");

QString link() {
    return ServerFixtures::shareLink(QByteArray(R"({"ps":"Frankfurt 1","add":"vpn.example.com","port":"443",)"
                                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"ws","tls":"tls"})"));
}

template <class T> std::optional<T> run(ManualClock &clock, QCoro::Task<T> task) {
    return runWhileIdle(clock, std::move(task), 1);
}
void run(ManualClock &clock, QCoro::Task<> task) { runWhileIdle(clock, std::move(task)); }

QString recordRead() { return FaultyCommandRunner::powerShellKey(TunScripts::recordRead()); }
QString dnsRead() { return FaultyCommandRunner::powerShellKey(TunScripts::dnsRead(TunDns::interfaces)); }

void removeRoute(SimulatedMachine &machine, const QString &destination, const QString &mask) {
    machine.update([&](QJsonObject &state) {
        QJsonArray kept;
        for (const QJsonValue &route : state.value("routes").toArray())
            if (route.toObject().value("destination").toString() != destination ||
                route.toObject().value("mask").toString() != mask)
                kept.append(route);
        state.insert("routes", kept);
    });
}

} // namespace

class TunnelReadBackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedClient> _client;

private slots:
    void init() {
        _client = std::make_unique<SimulatedClient>();
        _client->machine.setUsersDns({QStringLiteral("1.1.1.1")});
    }
    void cleanup() { _client.reset(); }

    // An earlier run's restore was left unfinished; this start cannot read the record (both
    // start-up reads fail), then the tools work again and the user quits at once: the quit
    // reads the record before it writes one, so it never writes a clean record over it.
    void anUnreadRecordIsNeverOverwritten_data() {
        QTest::addColumn<FaultyCommandRunner::Fault>("fault");
        QTest::newRow("the reads cannot start") << FaultyCommandRunner::Fault::CannotStart;
        QTest::newRow("the reads answer nothing") << FaultyCommandRunner::Fault::AnswersNothing;
        QTest::newRow("the reads leave a field out") << FaultyCommandRunner::Fault::LeavesOutItem;
    }
    void anUnreadRecordIsNeverOverwritten() {
        QFETCH(FaultyCommandRunner::Fault, fault);
        const QJsonObject before = comparableMachine(_client->machine.state());
        leaveEarlierConnection(_client->machine, kEarlierServer);
        InstalledFaults faults(_client->folders.tempDir());
        faults.runner.inject(recordRead(), fault);
        run(_client->clock, WindowsNetworkCleanup::cleanupOrphanedRoutes());
        auto tun = std::make_unique<WindowsTunController>();
        run(_client->clock, tun->initializeTunService());
        faults.runner.heal();
        run(_client->clock, tun->shutDown());
        tun->onClose();
        tun.reset();
        ManualClock::settle();
        QCOMPARE(machineDifference(before, comparableMachine(_client->machine.state())), QStringList{});
    }

    // A read of the interfaces' DNS that answers exit 0 with nothing, or leaves one out, is no
    // answer: an interface it does not name keeps its own DNS, the user's servers are never lost.
    void aDnsReadWithoutEveryInterfaceIsNoAnswer_data() {
        QTest::addColumn<FaultyCommandRunner::Fault>("fault");
        QTest::newRow("answers nothing") << FaultyCommandRunner::Fault::AnswersNothing;
        QTest::newRow("leaves an interface out") << FaultyCommandRunner::Fault::LeavesOutItem;
    }
    void aDnsReadWithoutEveryInterfaceIsNoAnswer() {
        QFETCH(FaultyCommandRunner::Fault, fault);
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        InstalledFaults faults(_client->folders.tempDir());
        faults.runner.inject(dnsRead(), fault);
        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        run(_client->clock, tun.disconnectTunVPN());
        faults.runner.heal();
        run(_client->clock, startClientOnMachine());
        QCOMPARE(machineDifference(before, comparableMachine(_client->machine.state())), QStringList{});
    }

    // Ethernet vanishes while connected and comes back after the disconnect: netsh's answer
    // for a missing interface is no restore; the record keeps Ethernet's DNS until a read
    // shows it back, which the next start does.
    void anInterfaceGoneAtTheDisconnectIsPutBackWhenItComesBack() {
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        _client->machine.unplug(QStringLiteral("Ethernet"));
        run(_client->clock, tun.disconnectTunVPN());
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"))->value("value").toInt(), 1);
        _client->machine.plugBack();
        run(_client->clock, startClientOnMachine());
        QCOMPARE(machineDifference(before, comparableMachine(_client->machine.state())), QStringList{});
    }

    // On a Windows in another language, a route already gone at the disconnect: its German
    // answer neither stops the restore nor keeps the record; the table read decides.
    void aToolInAnotherLanguageDecidesNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("route already gone") << QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0");
        QTest::newRow("host route already gone") << QStringLiteral("route delete ") + kServerIp;
    }
    void aToolInAnotherLanguageDecidesNothing() {
        QFETCH(QString, command);
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        QCOMPARE(run(_client->clock, tun.connectTunVPN(VmessLink::read(link()), kServerIp)), std::optional<bool>(true));
        const QStringList words = command.split(QLatin1Char(' '));
        removeRoute(_client->machine, words.at(2), words.size() > 4 ? words.at(4) : QStringLiteral("255.255.255.255"));
        InstalledFaults faults(_client->folders.tempDir());
        for (const QString &key : {command, QStringLiteral("route print")})
            faults.runner.inject(key, FaultyCommandRunner::Fault::OtherLanguage);
        run(_client->clock, tun.disconnectTunVPN());
        QCOMPARE(machineDifference(before, comparableMachine(_client->machine.state())), QStringList{});
        QCOMPARE(_client->machine.registryValue(TunScripts::registryKey, QStringLiteral("RoutesModified"))->value("value").toInt(), 0);
    }

    // The user quits while the connect changes the machine: the connect's undo and the quit's
    // take turns, the later starting from what the earlier left, so neither drops a server the
    // other put back.
    void aQuitDuringTheConnectPutsTheMachineBackOnce_data() {
        QTest::addColumn<QString>("heldCommand");
        QTest::newRow("the tunnel's DNS being set")
            << QStringLiteral("netsh interface ip set dns name=\"Ethernet\" source=static addr=1.1.1.1");
        QTest::newRow("the tunnel's routes being added") << QStringLiteral("route add 0.0.0.0 mask 128.0.0.0 172.19.0.1");
    }
    void aQuitDuringTheConnectPutsTheMachineBackOnce() {
        QFETCH(QString, heldCommand);
        const QJsonObject before = comparableMachine(_client->machine.state());
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        InstalledFaults faults(_client->folders.tempDir());
        faults.runner.inject(heldCommand, FaultyCommandRunner::Fault::Held);
        bool connectEnded = false, quitEnded = false;
        const auto noting = [](QCoro::Task<> task, bool &ended) -> QCoro::Task<> {
            co_await std::move(task);
            ended = true;
        };
        QCoro::Task<> connect = [](WindowsTunController &t) -> QCoro::Task<> {
            co_await t.connectTunVPN(VmessLink::read(link()), kServerIp);
        }(tun);
        noting(std::move(connect), connectEnded);
        QVERIFY(driveWhileIdle(_client->clock, [&] { return faults.runner.heldCount() == 1; }));
        noting(tun.shutDown(), quitEnded);
        faults.runner.release();
        QVERIFY(driveWhileIdle(_client->clock, [&] { return connectEnded && quitEnded; }));
        QCOMPARE(machineDifference(before, comparableMachine(_client->machine.state())), QStringList{});
    }

    // A sing-box an earlier run left, with one of its routes still pointing into its tunnel:
    // start-up ends it, and the route is recorded before the end and deleted after it.
    void aLeftoverSingBoxIsEndedWithItsRoute() {
        const QJsonObject before = comparableMachine(_client->machine.state());
        leaveSingBoxRunning(_client->machine);
        removeRoute(_client->machine, QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0"));
        WindowsTunController tun;
        run(_client->clock, tun.initializeTunService());
        run(_client->clock, tun.endLeftoverTunnel());
        const QStringList lines = _client->machine.commandLines();
        const auto recorded = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains(QLatin1String("-Name 'RoutesModified' -Value 1"));
        });
        QVERIFY(recorded != lines.end());
        QVERIFY(recorded < std::find(lines.begin(), lines.end(), QStringLiteral("taskkill /f /im sing-box.exe")));
        QCOMPARE(machineDifference(before, comparableMachine(_client->machine.state())), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TunnelReadBackTest)
#include "tst_tunnelreadback.moc"
