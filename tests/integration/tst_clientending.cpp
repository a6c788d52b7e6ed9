// Every way the client ends while connected, on the simulated machine: the routes, the
// interface DNS, the tunnel adapter, the firewall and the registry record are as they were
// before the connection when the client has ended.
#include "app/views/disclosurewrapperstate.h"
#include "app/startup/wiring/locatorvpnenvironment.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/windowsdesktopcontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/servicelocator.h"
#include "platform/platform.h"
#include "platform/qprocesscommandrunner.h"
#include "support/fakeapplicationexit.h"
#include "support/fakemainwindow.h"
#include "support/fakesystemtray.h"
#include "support/recordingviews.h"
#include "support/fakevpnenvironment.h"
#include "app/connection/killswitch/killswitchstate.h"
#include "support/serverfixtures.h"
#include "support/simulatedclient.h"
#include "support/simulateddrive.h"
#include "support/testing.h"

namespace {
QString link() {
    return ServerFixtures::shareLink(QByteArray(R"({"ps":"Frankfurt 1","add":"203.0.113.10","port":"443",)"
                                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"ws","tls":"tls"})"));
}

// Time runs in the shared driver's steps whenever no command is in flight, pending delays or not.
template <class Done> bool drive(ManualClock &clock, Done done) { return driveWhileIdle(clock, done, -1); }

enum class Road { CloseWithKillSwitch, TrayExit, CloseWithoutTray, NotNow, SessionEnd };

// The machine's tools, each PowerShell run taking `each` of the clock first, as on a busy PC.
class SlowPowerShell : public CommandRunner {
public:
    SlowPowerShell(CommandRunner &tools, milliseconds each) : _tools(tools), _each(each) {}
    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override {
        if (tool == QLatin1String("powershell"))
            co_await Clock::current().sleep(_each);
        CommandResult result = co_await _tools.run(tool, arguments);
        co_return result;
    }
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program, const QStringList &arguments) override {
        std::unique_ptr<RunningProcess> process = co_await _tools.start(program, arguments);
        co_return process;
    }
    bool startDetached(const QString &tool, const QStringList &arguments) override {
        return _tools.startDetached(tool, arguments);
    }

private:
    CommandRunner &_tools;
    milliseconds _each;
};
} // namespace

Q_DECLARE_METATYPE(Road)

class ClientEndingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedClient> _client;
    std::unique_ptr<RecordingViews> _views;
    std::unique_ptr<FakeMainWindow> _window;
    VpnController *_vpn = nullptr;

private slots:
    void init() {
        _client = std::make_unique<SimulatedClient>();
        _client->machine.setOutboundActions(mixedOutboundActions());
        _views = std::make_unique<RecordingViews>();
        _window = std::make_unique<FakeMainWindow>();
        Platform::setWindow(_window.get());
        auto *tunnel = ServiceLocator::instance().put<WindowsTunController>(new WindowsTunController);
        QVERIFY(drive(_client->clock, [tunnel] { return tunnel->isServiceReady(); }));
        _vpn = ServiceLocator::instance().put<VpnController>(new VpnController(std::make_unique<LocatorVpnEnvironment>(std::make_unique<HeldServerSelection>())));
        QVERIFY(drive(_client->clock, [this] { return _vpn->isWindowsInitialized(); }));
    }

    void cleanup() {
        ServiceLocator &locator = ServiceLocator::instance();
        locator.remove<WindowsDesktopController>();
        locator.remove<VpnController>();
        locator.remove<WindowsTunController>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Close hooks run their last commands after the objects are gone.
        QTRY_VERIFY_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight() == 0, 60000);
        locator.reset();
        Platform::setWindow(nullptr);
        _window.reset();
        _views.reset();
        _client.reset();
    }

    void everyWayOfEndingLeavesTheMachineAsItWas_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("close button, kill switch in force") << Road::CloseWithKillSwitch << true;
        QTest::newRow("tray Exit") << Road::TrayExit << false;
        QTest::newRow("tray Exit, kill switch in force") << Road::TrayExit << true;
        QTest::newRow("close button without a tray") << Road::CloseWithoutTray << false;
        QTest::newRow("Not Now") << Road::NotNow << false;
        QTest::newRow("Not Now, kill switch in force") << Road::NotNow << true;
        QTest::newRow("end of the session") << Road::SessionEnd << false;
        QTest::newRow("end of the session, kill switch in force") << Road::SessionEnd << true;
    }

    void everyWayOfEndingLeavesTheMachineAsItWas() {
        QFETCH(Road, road);
        QFETCH(bool, killSwitch);
        auto tray = std::make_unique<FakeSystemTray>();
        tray->available = road != Road::CloseWithoutTray;
        FakeSystemTray *menu = tray.get();
        ServiceLocator::instance().put<WindowsDesktopController>(new WindowsDesktopController(std::move(tray)));
        ManualClock::settle();

        const QJsonObject before = comparableMachine(_client->machine.state());
        _vpn->setKillSwitchEnabled(killSwitch);
        _vpn->setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("7"), link()).forConnection());
        QVERIFY(runWhileIdle(_client->clock, _vpn->connect(), -1));
        QCOMPARE(_vpn->status(), VpnStatus::Connected);
        QCOMPARE(_vpn->isKillSwitchActive(), killSwitch);
        QVERIFY(_client->machine.hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")));
        QVERIFY(comparableMachine(_client->machine.state()) != before);

        FakeApplicationExit exit;
        std::unique_ptr<DisclosureWrapperState> gate;
        auto *desktop = ServiceLocator::instance().find<WindowsDesktopController>();
        switch (road) {
        case Road::CloseWithKillSwitch:
        case Road::CloseWithoutTray:
            _window->events().closeRequested();
            break;
        case Road::TrayExit:
            QVERIFY(menu->trigger(QStringLiteral("Exit")));
            break;
        case Road::NotNow:
            gate = std::make_unique<DisclosureWrapperState>();
            gate->reject();
            break;
        case Road::SessionEnd:
            // Returns only once the machine is put back: the system ends the process after it.
            desktop->onSessionEnd();
            QCOMPARE(comparableMachine(_client->machine.state()).value("routes"), before.value("routes"));
            break;
        }
        const bool ends = road != Road::SessionEnd;
        if (ends) {
            QVERIFY(drive(_client->clock, [&] {
                return _window->destroyed || !exit.steps.filter(QStringLiteral("exit 0")).isEmpty();
            }));
            // Nothing of the connection was left to the next start when the client ended.
            QCOMPARE(comparableMachine(_client->machine.state()).value("routes"), before.value("routes"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(comparableMachine(_client->machine.state()), before, 20000);
        QVERIFY(!_vpn->isKillSwitchActive());
    }

    // The block's lift has a bound of its own and comes first: though every PowerShell run is
    // slow enough that lift and tunnel together overrun one bound, the firewall is the user's
    // again when the client ends, not only once the watchdog sees it gone.
    void theBlockIsLiftedBeforeTheEndThoughPowerShellIsSlow() {
        ServiceLocator::instance().put<WindowsDesktopController>(new WindowsDesktopController(std::make_unique<FakeSystemTray>()));
        ManualClock::settle();
        _vpn->setKillSwitchEnabled(true);
        _vpn->setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("7"), link()).forConnection());
        QVERIFY(runWhileIdle(_client->clock, _vpn->connect(), -1));
        QVERIFY(_vpn->isKillSwitchActive());

        SlowPowerShell slow(Platform::commands(), milliseconds(1200));
        Platform::setCommands(&slow);
        _window->events().closeRequested();
        const bool ended = drive(_client->clock, [&] { return _window->destroyed; });
        const QJsonObject outbound = _client->machine.outboundActions();
        const int rules = _client->machine.firewallRulesStartingWith(QStringLiteral("HalvoVPN"));
        const bool stateFile = KillSwitchState::exists();
        Platform::setCommands(nullptr);
        QVERIFY(ended);
        QCOMPARE(outbound, mixedOutboundActions());
        QCOMPARE(rules, 0);
        QVERIFY(!stateFile);
    }
};

QTEST_MAIN(ClientEndingTest)
#include "tst_clientending.moc"
