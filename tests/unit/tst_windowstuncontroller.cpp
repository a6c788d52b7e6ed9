/*
 * Drives WindowsTunController through connect, disconnect, start-up check, close and failure paths
 * on fakes installed through Platform: a command runner with a fake route table, DNS and registry
 * record, a library loader, fixed folders and a ManualClock whose virtual time the tests advance.
 * Most tests build a controller with readyController, which initializes the driver and clears the
 * recorded calls, then await a connect or disconnect and compare the command lines, the registry
 * writes parsed from them, the status, the error text and the temp config files. SlowCommandRunner
 * and startConnect let a test stop a connect part way and move the clock to reach the 30 s limit
 * or a process exit.
 */
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/logger.h"
#include "app/connection/tunnel/tunroutes.h"
#include "app/connection/tunnel/tunscripts.h"
#include "app/connection/tunnel/v2rayconfighelper.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/fakecommandrunner.h"
#include "support/fakelibraryloader.h"
#include "support/serverfixtures.h"
#include "support/testing.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kServerIp = QStringLiteral("203.0.113.10");
const QString kRoutePrint = QStringLiteral(
    "===========================================================================\r\n"
    "IPv4 Route Table\r\n"
    "Active Routes:\r\n"
    "Network Destination        Netmask          Gateway       Interface  Metric\r\n"
    "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.100     25\r\n");

using ServerFixtures::shareLink;

// A valid share link; its ps field becomes serverName and its address is not the host route, which
// comes from the serverIp argument.
const QString kLink = shareLink(R"({"ps":"Frankfurt 1","add":"vpn.example.com","port":"443",)"
                                R"("id":"b831381d-6324-4d53-ad4f-8cda48b30811","net":"ws","path":"/ray","tls":"tls"})");

// A runner whose matching commands take virtual time to answer.
class SlowCommandRunner : public FakeCommandRunner {
public:
    // The first `times` matching commands are slow.
    void slow(const QString &lineContains, milliseconds delay, int times = 1000) {
        // Each entry keeps its text, its delay and how many more matching commands it may still
        // slow.
        _slow.append(Slow{lineContains, delay, times});
    }

    // Sums the delays of every entry that matches and still has a count left, using up one of
    // each; two matching 500 ms entries give one 1000 ms sleep. The sleep is on Clock::current,
    // which init sets to the ManualClock, so the command answers only when the test advances the
    // clock, and then with the base runner's answer.
    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override {
        const QString line = (QStringList{tool} + arguments).join(QLatin1Char(' '));
        milliseconds delay{0};
        for (Slow &slow : _slow)
            if (line.contains(slow.text) && slow.times > 0) {
                --slow.times;
                delay += slow.delay;
            }
        if (delay.count() > 0)
            co_await Clock::current().sleep(delay);
        co_return co_await FakeCommandRunner::run(tool, arguments);
    }

private:
    struct Slow {
        QString text;
        milliseconds delay;
        int times;
    };
    QList<Slow> _slow;
};

// The result of a connect that the test drives step by step.
struct PendingConnect {
    // Stays empty until the connect coroutine finishes, so a test can tell "still running" apart
    // from true or false.
    std::optional<bool> result;
};

void startConnect(WindowsTunController &tun, PendingConnect &pending, const QString &link,
                  std::optional<QString> serverIp) {
    // A coroutine lambda called at once: link and ip are taken by value so its frame holds its own
    // copies once startConnect returns, while tun and pending are references that must outlive the
    // connect.
    [](WindowsTunController &t, PendingConnect &p, QString l, std::optional<QString> ip) -> QCoro::Task<> {
        p.result = co_await t.connectTunVPN(VmessLink::read(l), ip);
    }(tun, pending, link, serverIp);
}

// Builds the exact netsh set-dns line; tests use it both as a whole line and as a substring for
// count().
QString dnsLine(const QString &adapter, const QString &rest) {
    return QStringLiteral("netsh interface ip set dns name=\"%1\" %2").arg(adapter, rest);
}

} // namespace

class WindowsTunControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _root;
    // These fakes are owned here and installed as platform globals in init; cleanup uninstalls
    // them before init replaces them.
    std::unique_ptr<FixedFolders> _folders;
    std::unique_ptr<SlowCommandRunner> _runner;
    std::unique_ptr<FakeLibraryLoader> _loader;
    std::unique_ptr<ManualClock> _clock;

    QString binFile(const QString &name) const { return _folders->executableDir() + QLatin1Char('/') + name; }

    // Creates or truncates a file of exactly size bytes; the preflight checks look at the
    // executable and the driver file made this way.
    void writeFile(const QString &path, qint64 size) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(size));
    }

    QStringList runLines() const { return _runner->lines(); }

    // Registry writes, as "RoutesModified/ServerIP" pairs, in order.
    QStringList registryWrites() const {
        static const QRegularExpression write(QStringLiteral("'RoutesModified' -Value (\\d) .*'ServerIP' -Value '([^']*)'"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList writes;
        for (const auto &call : _runner->calls())
            if (call.tool == QLatin1String("powershell"))
                if (const QRegularExpressionMatch match = write.match(call.arguments.last()); match.hasMatch())
                    writes << match.captured(1) + QLatin1Char('/') + match.captured(2);
        return writes;
    }

    bool tempHasConfigFiles() const {
        // True while any per-connection configuration file is left in the temp folder.
        return !QDir(_folders->tempDir()).entryList({QStringLiteral("halvovpn_tun_*.json")}, QDir::Files).isEmpty();
    }

    // Awaits driver initialization on the manual clock, then clears the runner so each test sees
    // only the commands of its own steps.
    std::unique_ptr<WindowsTunController> readyController() {
        auto tun = std::make_unique<WindowsTunController>();
        awaitTask(tun->initializeTunService(), _clock.get());
        _runner->clear();
        return tun;
    }

private slots:
    // The executable and driver files written here, of 1000 and 400000 bytes, pass the preflight
    // checks; tests delete or shrink them to fail a check.
    void init() {
        Logger::instance().setConsoleEnabled(false);
        _root = std::make_unique<QTemporaryDir>();
        _folders = std::make_unique<FixedFolders>(_root->path());
        _runner = std::make_unique<SlowCommandRunner>();
        _loader = std::make_unique<FakeLibraryLoader>();
        _clock = std::make_unique<ManualClock>();
        Platform::setFolders(_folders.get());
        Platform::setCommands(_runner.get());
        Platform::setLibraries(_loader.get());
        Clock::setCurrent(_clock.get());
        writeFile(binFile(QStringLiteral("sing-box.exe")), 1000);
        writeFile(binFile(QStringLiteral("wintun.dll")), 400000);
        _runner->on(QStringLiteral("route print 0.0.0.0"), CommandResult{0, kRoutePrint, {}});
    }

    // Every global goes back to null so no later test reaches a destroyed fake.
    void cleanup() {
        Platform::setFolders(nullptr);
        Platform::setCommands(nullptr);
        Platform::setLibraries(nullptr);
        Clock::setCurrent(nullptr);
    }

    void connectsAndDisconnectsWithTheExpectedCommands() {
        // The user keeps two static servers on Wi-Fi and DHCP on Ethernet.
        const QString dnsRead = TunScripts::dnsRead(TunDns::interfaces);
        // Wi-Fi has two static servers and Ethernet keeps the fake's default, which the record
        // saves as dhcp, as dnsRecord shows.
        _runner->network.setDns(QStringLiteral("Wi-Fi"), {QStringLiteral("9.9.9.9"), QStringLiteral("149.112.112.112")});
        const QString dnsRecord = QStringLiteral("Wi-Fi=9.9.9.9,149.112.112.112|Ethernet=dhcp");
        auto tun = readyController();
        QSignalSpy statusChanges(tun.get(), &WindowsTunController::connectionStatusChanged);
        // The adapter name is stamped with the clock at the start of the connect.
        const qint64 startMs = _clock->now().toMSecsSinceEpoch();

        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));

        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Connected);
        // Exactly two changes: to connecting, then to connected.
        QCOMPARE(statusChanges.count(), 2); // connecting, connected
        QCOMPARE(tun->serverName(), QStringLiteral("Frankfurt 1"));
        QCOMPARE(tun->interfaceName(), QStringLiteral("HalvoVPN-Tun-%1").arg(startMs));
        QCOMPARE(tun->serverIp(), std::optional<QString>(kServerIp));
        QCOMPARE(tun->originalGateway(), std::optional<QString>(QStringLiteral("192.168.1.1")));
        QVERIFY(tun->routesModified());
        // 30000 is the connection time limit; then one 500 ms wait and eight 1000 ms waits, 8500
        // ms in all, before the route table is read.
        QCOMPARE(_clock->requestedDelays(),
                 (std::vector<qint64>{30000, 500, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}));

        const QString configPath = tun->configPath().value_or(QString());
        // The file name carries the clock after the first 500 ms wait, so it is startMs + 500.
        QCOMPARE(configPath, QDir::toNativeSeparators(_folders->tempDir() + QStringLiteral("/halvovpn_tun_%1.json")
                                                                              .arg(startMs + 500)));
        QFile config(configPath);
        // With the ReadUser and WriteUser bits masked out, only owner read and write may remain:
        // no group or other access.
        QCOMPARE(config.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(config.readAll()),
                 V2RayConfigHelper::generateWindowsTunConfig(tun->interfaceName(), kServerIp, VmessLink::read(kLink)));

        const QStringList connectLines = {
            QStringLiteral("net session"),
            binFile(QStringLiteral("sing-box.exe")) + QStringLiteral(" run -c ") + configPath,
            // What an earlier connection left in the record goes back before any DNS is read.
            QStringLiteral("powershell -NoProfile -Command ") + TunScripts::recordRead(),
            QStringLiteral("route print 0.0.0.0"),
            // The record, with the DNS as it was, before the first change.
            QStringLiteral("powershell -NoProfile -Command ") + dnsRead,
            QStringLiteral("powershell -NoProfile -Command ") + TunScripts::registryWrite(1, {kServerIp}, dnsRecord),
            // Written once it reads back so.
            QStringLiteral("powershell -NoProfile -Command ") + TunScripts::recordRead(),
            QStringLiteral("route add 203.0.113.10 mask 255.255.255.255 192.168.1.1"),
            QStringLiteral("route add 0.0.0.0 mask 128.0.0.0 172.19.0.1"),
            QStringLiteral("route add 128.0.0.0 mask 128.0.0.0 172.19.0.1"),
            dnsLine(QStringLiteral("Wi-Fi"), QStringLiteral("source=static addr=1.1.1.1")),
            dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=static addr=1.1.1.1")),
            // The routes count as set when the table lists them.
            QStringLiteral("route print"),
        };
        // An exact comparison: any extra, missing or reordered command fails the test.
        QCOMPARE(runLines(), connectLines);
        // The started process keeps running while connected.
        QVERIFY(_runner->started.last()->isRunning());

        _runner->clear();
        // Only the disconnect's own commands are compared, since the runner was just cleared.
        awaitTask(tun->disconnectTunVPN(), _clock.get());
        QCOMPARE(runLines(), (QStringList{
                                 QStringLiteral("taskkill /f /im sing-box.exe"),
                                 QStringLiteral("powershell -NoProfile -Command ") + TunScripts::firewallRuleCleanup(),
                                 QStringLiteral("powershell -NoProfile -Command ") + TunScripts::recordRead(),
                                 QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0"),
                                 QStringLiteral("route delete 128.0.0.0 mask 128.0.0.0"),
                                 QStringLiteral("route delete 203.0.113.10"),
                                 dnsLine(QStringLiteral("Wi-Fi"), QStringLiteral("source=static addr=9.9.9.9")),
                                 QStringLiteral("netsh interface ip add dns name=\"Wi-Fi\" addr=149.112.112.112 index=2"),
                                 dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=dhcp")),
                                 // Put back when the machine reads so.
                                 QStringLiteral("route print"),
                                 QStringLiteral("powershell -NoProfile -Command ") + dnsRead,
                                 QStringLiteral("powershell -NoProfile -Command ") + TunScripts::registryWrite(0, {}),
                                 QStringLiteral("powershell -NoProfile -Command ") + TunScripts::recordRead(),
                             }));
        // Either no process handle is left or the last one no longer runs.
        QVERIFY(!_runner->started.last() || !_runner->started.last()->isRunning());
        // The configuration file and its path are both gone after the disconnect.
        QVERIFY(!QFile::exists(configPath));
        QVERIFY(!tun->configPath());
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Disconnected);
        QVERIFY(tun->interfaceName().isEmpty() && tun->serverName().isEmpty() && tun->errorMessage().isEmpty());
        QVERIFY(!tun->routesModified() && !tun->serverIp());

        // A second connection gets a fresh adapter name and configuration file.
        const QString firstName = QStringLiteral("HalvoVPN-Tun-%1").arg(startMs);
        // The waits have moved the clock, so the second connect's name and file stamp differ from
        // the first.
        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        QVERIFY(tun->interfaceName() != firstName);
        QVERIFY(tun->configPath() != std::optional<QString>(configPath));
    }

    void withoutAServerAddressNoHostRouteIsAdded_data() {
        QTest::addColumn<QVariant>("serverIp");
        // No address, a host name and text with extra words: none of them may become a host route.
        QTest::newRow("none") << QVariant();
        QTest::newRow("host name") << QVariant(QStringLiteral("vpn.example.com"));
        QTest::newRow("command text") << QVariant(QStringLiteral("1.2.3.4 & calc"));
    }
    void withoutAServerAddressNoHostRouteIsAdded() {
        QFETCH(QVariant, serverIp);
        auto tun = readyController();
        const std::optional<QString> ip = serverIp.isNull() ? std::nullopt : std::optional(serverIp.toString());
        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), ip), _clock.get()));
        // Only the two half-default routes are added, the record's ServerIP stays empty, and
        // serverIp() reports nothing.
        QCOMPARE(_runner->count(QStringLiteral("mask 255.255.255.255")), 0);
        QCOMPARE(_runner->count(QStringLiteral("route add")), 2);
        QCOMPARE(registryWrites(), QStringList{QStringLiteral("1/")});
        QVERIFY(!tun->serverIp());
    }

    // Each row names a way to break the preflight and the message the connect must report for it.
    void preflightFailuresReportTheirMessageAndTakeEverythingDown_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("no administrator rights") << "no admin" << "Administrator privileges required. Please run HalvoVPN as Administrator.";
        QTest::newRow("net cannot start") << "net fails" << "Administrator privileges required. Please run HalvoVPN as Administrator.";
        QTest::newRow("no sing-box") << "no sing-box" << "V2Ray executable not found at: %bin/sing-box.exe\nPlease ensure v2ray.exe is in the app directory.";
        QTest::newRow("no driver") << "no driver" << "WinTun driver not found at: %bin/wintun.dll\nPlease ensure wintun.dll is in the app directory.";
        QTest::newRow("driver too small") << "small driver" << "WinTun driver integrity verification failed.";
        QTest::newRow("not Base64") << "bad link" << "Invalid vmess URL format: Exception: Invalid vmess URL format: Invalid Base64 data";
        QTest::newRow("does not validate") << "invalid link"
                                           << "Invalid vmess URL format: Exception: Invalid server configuration. Please select a different server.";
        QTest::newRow("driver not loaded") << "not ready" << "WinTun service not initialized";
    }
    void preflightFailuresReportTheirMessageAndTakeEverythingDown() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // The messages name the executable folder, which differs in each test's temporary root.
        message.replace(QStringLiteral("%bin"), _folders->executableDir());
        QString link = kLink;
        if (failure == QLatin1String("no admin"))
            _runner->on(QStringLiteral("net session"), CommandResult{2, {}, QStringLiteral("Access is denied.")});
        else if (failure == QLatin1String("net fails"))
            _runner->failToStart(QStringLiteral("net session"));
        else if (failure == QLatin1String("no sing-box"))
            QFile::remove(binFile(QStringLiteral("sing-box.exe")));
        else if (failure == QLatin1String("small driver"))
            writeFile(binFile(QStringLiteral("wintun.dll")), 299999);
        else if (failure == QLatin1String("bad link"))
            link = QStringLiteral("vmess://@@not-base64@@");
        else if (failure == QLatin1String("invalid link"))
            link = shareLink(R"({"add":"vpn.example.com","port":"0","id":"b831381d-6324-4d53-ad4f-8cda48b30811"})");
        else if (failure == QLatin1String("not ready"))
            _loader->failWith = QStringLiteral("cannot load");

        // With the loader failing, the controller built here never becomes ready, so the connect
        // reports it is not initialized.
        auto tun = readyController();
        // The driver is removed only after initialization, so the failure comes from the
        // connect-time check rather than from initialization.
        if (failure == QLatin1String("no driver"))
            QFile::remove(binFile(QStringLiteral("wintun.dll")));
        QStringList messages;
        // Every message is collected as it changes, because the controller clears its error text
        // once it is back to disconnected.
        connect(tun.get(), &WindowsTunController::errorMessageChanged, this, [&] { messages << tun->errorMessage(); });
        LogCapture log;

        QVERIFY(!awaitTask(tun->connectTunVPN(VmessLink::read(link), kServerIp), _clock.get()));

        QVERIFY2(messages.contains(QStringLiteral("Exception: ") + message), qPrintable(messages.join(" | ")));
        QVERIFY(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: ") + message));
        QVERIFY(tun->errorMessage().isEmpty());
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Disconnected);
        // A preflight failure starts no process, adds no route and writes no record, yet still
        // sends one taskkill.
        QVERIFY(_runner->started.isEmpty());
        QCOMPARE(_runner->count(QStringLiteral("route add")), 0);
        QCOMPARE(_runner->count(QStringLiteral("taskkill /f /im sing-box.exe")), 1);
        QCOMPARE(registryWrites(), QStringList{}); // the record names nothing: it stays as it is
        QVERIFY(!tempHasConfigFiles());
    }

    void singBoxEndingDuringTheWaitsFailsTheConnection() {
        auto tun = readyController();
        PendingConnect pending;
        LogCapture log;
        startConnect(*tun, pending, kLink, kServerIp);
        // At 3.5 s the connect is inside its 8.5 s of waits: the process is started and its file
        // written, but no route is added.
        _clock->advance(milliseconds(3500));
        QCOMPARE(_runner->started.size(), 1);
        QVERIFY(tempHasConfigFiles());
        // The process exits with code 1; the next 1000 ms wait notices it and fails the connect.
        _runner->started.last()->finish(1);
        _clock->advance(milliseconds(1000));

        QCOMPARE(pending.result, std::optional<bool>(false));
        QVERIFY(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: V2Ray process stopped unexpectedly")));
        QVERIFY(log.contains(QStringLiteral("[V2RAY] Process exited with code: 1")));
        QCOMPARE(_runner->count(QStringLiteral("route add")), 0);
        // The connect ended before the record was written, so no write of either kind is seen.
        QCOMPARE(registryWrites(), QStringList{}); // the record names nothing: it stays as it is
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Disconnected);
        QVERIFY(!tempHasConfigFiles());
    }

    // Route tables that give no usable gateway; each must fail before any route or DNS change.
    void anUnusableGatewayFailsWithoutRoutes_data() {
        QTest::addColumn<QString>("routeOutput");
        QTest::newRow("no default route") << QStringLiteral("Active Routes:\r\n  None\r\n");
        QTest::newRow("too few fields") << QStringLiteral("Active Routes:\r\n  0.0.0.0 0.0.0.0\r\n");
        QTest::newRow("not an address") << QStringLiteral("  0.0.0.0 0.0.0.0 On-link 192.168.1.100 25\r\n");
        // A half-default route line is not taken as the default gateway.
        QTest::newRow("left-over tunnel route") << QStringLiteral("  0.0.0.0 128.0.0.0 172.19.0.1 172.19.0.1 5\r\n");
    }
    void anUnusableGatewayFailsWithoutRoutes() {
        QFETCH(QString, routeOutput);
        _runner->on(QStringLiteral("route print 0.0.0.0"), CommandResult{0, routeOutput, {}});
        auto tun = readyController();
        LogCapture log;
        QVERIFY(!awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        QVERIFY(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: Could not determine original gateway")));
        QCOMPARE(_runner->count(QStringLiteral("route add")), 0);
        QCOMPARE(_runner->count(QStringLiteral("source=static")), 0);
        QCOMPARE(registryWrites(), QStringList{}); // the record names nothing: it stays as it is
        QVERIFY(!tun->originalGateway());
    }

    void theGatewayIsTheFirstLineWithThreeFields() {
        _runner->on(QStringLiteral("route print 0.0.0.0"),
                    CommandResult{0, QStringLiteral("Interface 0.0.0.0\r\n  0.0.0.0 0.0.0.0 10.1.2.3 10.1.2.50 25\r\n"), {}});
        auto tun = readyController();
        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        QCOMPARE(tun->originalGateway(), std::optional<QString>(QStringLiteral("10.1.2.3")));
        QCOMPARE(_runner->count(QStringLiteral("route add 203.0.113.10 mask 255.255.255.255 10.1.2.3")), 1);
    }

    void aFailedHalfDefaultRouteRollsBack_data() {
        QTest::addColumn<bool>("failToStart");
        QTest::newRow("exit code") << false;
        QTest::newRow("cannot start") << true;
    }
    void aFailedHalfDefaultRouteRollsBack() {
        QFETCH(bool, failToStart);
        // Only the second half-default route fails, once by exit code and once by not starting.
        if (failToStart)
            _runner->failToStart(QStringLiteral("route add 128.0.0.0"));
        else
            _runner->on(QStringLiteral("route add 128.0.0.0"), CommandResult{1, QStringLiteral("The route addition failed"), {}});
        auto tun = readyController();
        LogCapture log;
        QVERIFY(!awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        QVERIFY(log.contains(QStringLiteral("[TUN] VPN connection failed: Exception: Failed to add tunnel routes: 128.0.0.0/1")));
        // Each undo runs once: both half-defaults, the host route, and DHCP on both interfaces.
        for (const QString &undo : {QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0"),
                                    QStringLiteral("route delete 128.0.0.0 mask 128.0.0.0"),
                                    QStringLiteral("route delete 203.0.113.10"),
                                    dnsLine(QStringLiteral("Wi-Fi"), QStringLiteral("source=dhcp")),
                                    dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=dhcp"))})
            QVERIFY2(_runner->count(undo) == 1, qPrintable(undo));
        // The record was marked with the server before the first route and cleared once the
        // rollback read back as done.
        QCOMPARE(registryWrites(), (QStringList{QStringLiteral("1/") + kServerIp, QStringLiteral("0/")}));
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Disconnected);
        QVERIFY(!tun->routesModified());
    }

    // The slow step comes before any route in one row and after the three route adds in the other,
    // since the Ethernet static DNS line follows them.
    void theTimeLimitCancelsAndUndoes_data() {
        QTest::addColumn<QString>("slowCommand");
        QTest::addColumn<bool>("routesWereAdded");
        QTest::newRow("before the routes") << QStringLiteral("route print 0.0.0.0") << false;
        QTest::newRow("while the routes are set") << dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=static")) << true;
    }
    void theTimeLimitCancelsAndUndoes() {
        QFETCH(QString, slowCommand);
        QFETCH(bool, routesWereAdded);
        // 40 s is longer than the 30 s limit, so the slow step is still running when the limit
        // fires.
        _runner->slow(slowCommand, milliseconds(40000));
        auto tun = readyController();
        QSignalSpy timedOut(tun.get(), &WindowsTunController::connectionTimedOut);
        PendingConnect pending;
        LogCapture log;
        startConnect(*tun, pending, kLink, kServerIp);

        // At 29.9 s the connect is still pending; 100 ms more reaches the 30 s limit.
        _clock->advance(milliseconds(29900));
        QVERIFY(!pending.result);
        _clock->advance(milliseconds(100));
        QCOMPARE(pending.result, std::optional<bool>(false));
        QCOMPARE(timedOut.count(), 1);
        QVERIFY(log.contains(QStringLiteral("[TUN] Connection timeout after 30 seconds")));
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Error);
        QCOMPARE(tun->errorMessage(), QStringLiteral("Connection timeout - please try a different server"));

        // The slow step ends later: the attempt stops there and undoes what it changed.
        _clock->advance(milliseconds(20000));
        // The clock is at 50 s, and a slow step that began after the 8.5 s of waits has ended at
        // 48.5 s, so the attempt has stopped and undone its changes.
        QCOMPARE(_runner->count(QStringLiteral("route add")), routesWereAdded ? 3 : 0);
        QCOMPARE(_runner->count(QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0")), routesWereAdded ? 1 : 0);
        // The process is ended once, by the undo.
        QCOMPARE(_runner->count(QStringLiteral("taskkill /f /im sing-box.exe")), 1);
        // The record went in before the first route; the undo clears it.
        QCOMPARE(registryWrites(), routesWereAdded ? (QStringList{QStringLiteral("1/") + kServerIp, QStringLiteral("0/")})
                                                   : QStringList{});
        // The process is stopped, its file removed, and the status is back to Disconnected after
        // first showing Error.
        QVERIFY(!_runner->started.last() || !_runner->started.last()->isRunning());
        QVERIFY(!tempHasConfigFiles());
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Disconnected);
    }

    void aNewAttemptWaitsForTheTimedOutOneToUndoItsChanges() {
        // Only the first "route print" is slow, so the second attempt's table read answers at
        // once.
        _runner->slow(QStringLiteral("route print"), milliseconds(40000), 1);
        auto tun = readyController();
        PendingConnect first, second;
        startConnect(*tun, first, kLink, kServerIp);
        _clock->advance(milliseconds(30000));
        // The first attempt times out at 30 s while its table read is still pending.
        QCOMPARE(first.result, std::optional<bool>(false));

        startConnect(*tun, second, kLink, kServerIp);
        _clock->advance(milliseconds(5000));
        // At 35 s the second attempt has started no process yet: it waits for the first to finish
        // undoing.
        QCOMPARE(_runner->started.size(), 1); // the first attempt has not stopped yet
        // It stops at 48.5 s; the second then needs its 8.5 s of waits, inside its own limit.
        _clock->advance(milliseconds(23000));
        // 30 + 5 + 23 = 58 s on the clock: the first stopped at 48.5 s, the second's waits ended
        // at 57 s, within the 60 s limit that began when it started at 30 s.
        QCOMPARE(second.result, std::optional<bool>(true));
        QCOMPARE(_runner->started.size(), 2);
        QVERIFY(_runner->started.last()->isRunning());
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Connected);
        // The first attempt stopped before the record write, so only the second's write is seen.
        QCOMPARE(registryWrites(), (QStringList{QStringLiteral("1/") + kServerIp}));
    }

    // Whatever the exit code, a process that ends while connected gives Error with the code in the
    // message.
    void singBoxExitWhileConnected_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Whatever the code, the adapter went with the process.
        QTest::newRow("exit 0") << 0 << int(TunConnectionStatus::Error)
                                << QStringLiteral("V2Ray process terminated unexpectedly (exit code: 0)");
        QTest::newRow("exit 1") << 1 << int(TunConnectionStatus::Error)
                                << QStringLiteral("V2Ray process terminated unexpectedly (exit code: 1)");
    }
    void singBoxExitWhileConnected() {
        QFETCH(int, exitCode);
        QFETCH(int, status);
        QFETCH(QString, message);
        auto tun = readyController();
        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        // The status changes as soon as the process ends, without the clock moving.
        _runner->started.last()->finish(exitCode);
        QCOMPARE(int(tun->connectionStatus()), status);
        QCOMPARE(tun->errorMessage(), message);
    }

    // An earlier connection's changes that cannot be put back fail no connection: the new one
    // keeps that record's saved DNS (the user's, not the tunnel's resolver now on the
    // interfaces) and its server's host route, both named in its own record, and its own
    // disconnect puts both back.
    void anEarlierRestoreThatCannotRunFailsNoConnection() {
        const QString earlierServer = QStringLiteral("198.51.100.7");
        const QString savedDns = QStringLiteral("Wi-Fi=9.9.9.9|Ethernet=dhcp");
        auto tun = readyController();
        // The record is set after readyController, so the initialization check does not see it;
        // the connect's own record read finds it.
        _runner->network.setRecord(1, earlierServer, 1, savedDns);
        _runner->network.addRoute(earlierServer, QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.1"));
        _runner->network.setDns(QStringLiteral("Wi-Fi"), {QStringLiteral("1.1.1.1")});
        _runner->network.setDns(QStringLiteral("Ethernet"), {QStringLiteral("1.1.1.1")});
        // Every route delete fails to start, so the earlier host route stays.
        _runner->failToStart(QStringLiteral("route delete"));
        LogCapture log;

        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        QVERIFY(log.contains(QStringLiteral("route delete 198.51.100.7 could not run")));
        // The DNS went back; the host route that could not go is named in the new record.
        QCOMPARE(_runner->count(TunScripts::registryWrite(1, {earlierServer}, QStringLiteral("Wi-Fi=unchanged|Ethernet=unchanged"))), 1);
        // The new record lists the new server and then the earlier one, and saves the earlier
        // record's DNS; no clearing write is ever sent.
        QCOMPARE(_runner->count(TunScripts::registryWrite(1, {kServerIp, earlierServer}, savedDns)), 1);
        QCOMPARE(_runner->count(TunScripts::registryWrite(0, {})), 0);

        // Route deletes now exit 0 but change nothing in the fake table.
        _runner->on(QStringLiteral("route delete"), CommandResult{0, {}, {}});
        // A half-default route is put in the table, so the read-back after the deletes still lists
        // a tunnel route.
        _runner->network.addRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
        _runner->clear();
        awaitTask(tun->disconnectTunVPN(), _clock.get());
        const QStringList lines = runLines();
        // Keeps the lines from the first half-default delete onward, past the kill, firewall and
        // record-read steps.
        const QStringList restore = lines.mid(lines.indexOf(QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0")));
        QCOMPARE(restore, (QStringList{
                              QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0"),
                              QStringLiteral("route delete 128.0.0.0 mask 128.0.0.0"),
                              QStringLiteral("route delete ") + kServerIp,
                              QStringLiteral("route delete ") + earlierServer,
                              dnsLine(QStringLiteral("Wi-Fi"), QStringLiteral("source=static addr=9.9.9.9")),
                              dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=dhcp")),
                              QStringLiteral("route print"),
                              QStringLiteral("powershell -NoProfile -Command ") + TunScripts::dnsRead(TunDns::interfaces),
                              QStringLiteral("powershell -NoProfile -Command ") +
                                  TunScripts::registryWrite(1, {kServerIp, earlierServer}, QStringLiteral("Wi-Fi=unchanged|Ethernet=unchanged")),
                              QStringLiteral("powershell -NoProfile -Command ") + TunScripts::recordRead(),
                          }));
        // The rule answered for the deletes without deleting: the table still lists what they
        // were to delete, so the record keeps naming it.
        QVERIFY(tun->routesModified());
        // Since the table still lists the routes, the record is never cleared.
        QCOMPARE(_runner->count(TunScripts::registryWrite(0, {})), 0);
    }

    // With nothing of its own to put back, the take-down still looks for routes into the
    // tunnel: an earlier run's sing-box, which it ends, leaves none of them behind, and the
    // record names them until they are gone. Their DNS is not this run's to touch. A table
    // it cannot read, or routes it cannot record, end no sing-box by its name: the routes
    // could stay behind it.
    void disconnectWithNothingConnectedStillCleansUp_data() {
        // Whether the route table reads, whether it lists tunnel routes, the exit code of the
        // record write, and the exact lines expected.
        QTest::addColumn<bool>("tableReadable");
        QTest::addColumn<bool>("tunnelRoutes");
        QTest::addColumn<int>("recordExit");
        QTest::addColumn<QStringList>("lines");
        const QString take = QStringLiteral("powershell -NoProfile -Command ");
        const QString kill = QStringLiteral("taskkill /f /im sing-box.exe");
        const QString rules = take + TunScripts::firewallRuleCleanup();
        const QString read = take + TunScripts::recordRead();
        const QString cleared = take + TunScripts::registryWrite(0, {});
        const QString recorded = take + TunScripts::registryWrite(1, {}, TunDns::record(TunDns::leftAlone()));
        const QString print = QStringLiteral("route print");
        // With no tunnel routes the process is ended and the firewall rules removed; an unreadable
        // table skips the taskkill.
        QTest::newRow("nothing left") << true << false << 0 << QStringList{print, kill, rules, read};
        QTest::newRow("route table unreadable") << false << false << 0 << QStringList{print, rules, read};
        // Tunnel routes are first recorded with RoutesModified 1, no server and DNS left alone,
        // then read back. After the kill come the two half-default deletes, a table read and a
        // clearing write.
        QTest::newRow("an earlier run's tunnel routes")
            << true << true << 0
            << QStringList{print, read, recorded, read, kill, rules, read, QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0"),
                           QStringLiteral("route delete 128.0.0.0 mask 128.0.0.0"), print, cleared, read};
        // A failed record write means no taskkill and no route deletes, so the routes stay with
        // the process that owns them.
        QTest::newRow("its routes not recorded") << true << true << 1 << QStringList{print, read, recorded, rules, read};
    }
    void disconnectWithNothingConnectedStillCleansUp() {
        QFETCH(bool, tableReadable);
        QFETCH(bool, tunnelRoutes);
        QFETCH(int, recordExit);
        QFETCH(QStringList, lines);
        auto tun = readyController();
        if (!tableReadable)
            _runner->on([](const FakeCommandRunner::Call &call) { return call.line() == QLatin1String("route print"); },
                        CommandResult{1, {}, {}});
        if (tunnelRoutes)
            for (const QString &destination : {QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")})
                _runner->network.addRoute(destination, QStringLiteral("128.0.0.0"), QStringLiteral("172.19.0.1"));
        if (recordExit != 0)
            _runner->on(TunScripts::registryWrite(1, {}, TunDns::record(TunDns::leftAlone())), CommandResult{recordExit, {}, {}});
        awaitTask(tun->disconnectTunVPN(), _clock.get());
        QCOMPARE(runLines(), lines);
        QCOMPARE(tun->connectionStatus(), TunConnectionStatus::Disconnected);
        QVERIFY(!tun->routesModified());
    }

    void closeUndoesEverythingEvenAfterTheControllerIsGone() {
        auto tun = readyController();
        QVERIFY(awaitTask(tun->connectTunVPN(VmessLink::read(kLink), kServerIp), _clock.get()));
        const QString configPath = *tun->configPath();
        _runner->clear();
        // onClose removes the file and stops the process before it returns; the rest runs
        // afterwards.
        tun->onClose();
        QVERIFY(!QFile::exists(configPath));
        QVERIFY(!_runner->started.last() || !_runner->started.last()->isRunning());
        // The loader reports no driver handle left open.
        QCOMPARE(_loader->openCount, 0);
        tun.reset();
        // With the controller destroyed, settling the clock runs the remaining undo, which must
        // not need the controller.
        ManualClock::settle();
        for (const QString &undo : {QStringLiteral("taskkill /f /im sing-box.exe"),
                                    QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0"),
                                    QStringLiteral("route delete 128.0.0.0 mask 128.0.0.0"),
                                    QStringLiteral("route delete 203.0.113.10"),
                                    dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=dhcp"))})
            QVERIFY2(_runner->count(undo) == 1, qPrintable(undo));
        // Only the clearing write is seen, since the marking write came before the runner was
        // cleared.
        QCOMPARE(registryWrites(), QStringList{QStringLiteral("0/")});
    }

    // The recorded DNS enters netsh only as a known interface and dotted IPv4 servers.
    void theRecordedDnsIsTakenOnlyWhenSound_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("record"); // what is kept, in the record's own form
        // Line-separated text is accepted and stored in the record's pipe-separated form.
        QTest::newRow("lines") << "Wi-Fi=9.9.9.9,149.112.112.112\r\nEthernet=dhcp\r\n" << "Wi-Fi=9.9.9.9,149.112.112.112|Ethernet=dhcp";
        // Keywords are lowercased: DHCP becomes dhcp.
        QTest::newRow("record") << "Ethernet=8.8.8.8|Wi-Fi=DHCP" << "Ethernet=8.8.8.8|Wi-Fi=dhcp";
        // An interface outside the known list is dropped, but the other entries are kept.
        QTest::newRow("unknown interface") << "Evil=1.1.1.1|Wi-Fi=9.9.9.9" << "Wi-Fi=9.9.9.9";
        // An entry with anything but dotted addresses is dropped whole, so both entries here
        // vanish.
        QTest::newRow("not an address") << "Wi-Fi=9.9.9.9 source=dhcp|Ethernet=dns.example" << "";
        QTest::newRow("quote") << "Wi-Fi=9.9.9.9\"|Ethernet=dhcp" << "Ethernet=dhcp";
        // Empty server lists are dropped.
        QTest::newRow("empty list") << "Wi-Fi=|Ethernet=," << "";
        QTest::newRow("left alone") << "Wi-Fi=UNCHANGED|Ethernet=dhcp" << "Wi-Fi=unchanged|Ethernet=dhcp";
        // When an interface is named twice, the first entry is kept.
        QTest::newRow("twice") << "Wi-Fi=9.9.9.9|Wi-Fi=dhcp" << "Wi-Fi=9.9.9.9";
        QTest::newRow("nothing") << "" << "";
    }
    void theRecordedDnsIsTakenOnlyWhenSound() {
        QFETCH(QString, text);
        QFETCH(QString, record);
        QCOMPARE(TunDns::record(TunDns::parse(text)), record);
        // registryWrite stores in OriginalDns the same normalized form that parse and record give.
        QVERIFY(TunScripts::registryWrite(1, {kServerIp}, text).contains(QStringLiteral("-Name 'OriginalDns' -Value '%1'").arg(record)));
    }

    void anInterfaceNameWithAQuoteIsRefused() {
        // A double quote in an interface name throws AppError before any netsh line is built.
        QVERIFY_THROWS_EXCEPTION(AppError, TunRoutes::dnsDhcp(QStringLiteral("Wi\"Fi")));
        QVERIFY_THROWS_EXCEPTION(AppError, TunRoutes::dnsStatic(QStringLiteral("x\" addr=9.9.9.9"), QStringLiteral("1.1.1.1")));
    }

    // An interface the record names as unchanged keeps its DNS; one it does not name goes
    // back to DHCP. The servers are only those of ServerIP while RoutesModified is 1: never
    // an address of another field.
    void startUpCheckUndoesWhatTheRecordNames_data() {
        // Record fields, the host route expected to be deleted, and the DNS lines expected.
        QTest::addColumn<int>("routesModified");
        QTest::addColumn<QString>("serverIpValue");
        QTest::addColumn<int>("killSwitch");
        QTest::addColumn<QString>("dnsValue");
        QTest::addColumn<QString>("hostRoute");
        QTest::addColumn<QStringList>("dnsLines");
        const QStringList dhcp{dnsLine(QStringLiteral("Wi-Fi"), QStringLiteral("source=dhcp")),
                               dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=dhcp"))};
        const QString both = QStringLiteral("Wi-Fi=dhcp|Ethernet=dhcp");
        QTest::newRow("routes and kill switch") << 1 << kServerIp << 1 << both << kServerIp << dhcp;
        QTest::newRow("routes, no server address") << 1 << "" << 1 << both << "" << dhcp;
        // With RoutesModified 0, the ServerIP gets no route delete even though it is present.
        QTest::newRow("kill switch only") << 0 << kServerIp << 1 << both << "" << dhcp;
        QTest::newRow("kill switch only, the user's static DNS")
            << 0 << "" << 1 << "Wi-Fi=9.9.9.9|Ethernet=192.168.1.53,9.9.9.9" << ""
            << QStringList{dnsLine(QStringLiteral("Wi-Fi"), QStringLiteral("source=static addr=9.9.9.9")),
                           dnsLine(QStringLiteral("Ethernet"), QStringLiteral("source=static addr=192.168.1.53")),
                           QStringLiteral("netsh interface ip add dns name=\"Ethernet\" addr=9.9.9.9 index=2")};
        // The unsound Wi-Fi entry is dropped, and interfaces without an entry go back to DHCP.
        QTest::newRow("recorded DNS not an address") << 0 << "" << 1 << "Wi-Fi=9.9.9.9 & calc" << "" << dhcp;
        QTest::newRow("no DNS recorded") << 1 << kServerIp << 1 << "" << kServerIp << dhcp;
        QTest::newRow("DNS left alone") << 1 << "" << 1 << "Wi-Fi=unchanged|Ethernet=unchanged" << "" << QStringList{};
        // An unsound ServerIP gets no route delete while the rest is still undone.
        QTest::newRow("server address not an address") << 1 << "1.2.3.4 & calc" << 1 << both << "" << dhcp;
        QTest::newRow("clean record") << 0 << "" << 0 << "" << "" << QStringList{};
    }
    void startUpCheckUndoesWhatTheRecordNames() {
        QFETCH(int, routesModified);
        QFETCH(QString, serverIpValue);
        QFETCH(int, killSwitch);
        QFETCH(QString, dnsValue);
        QFETCH(QString, hostRoute);
        QFETCH(QStringList, dnsLines);
        _runner->network.setRecord(routesModified, serverIpValue, killSwitch, dnsValue);
        // The check undoes the record when either flag is 1.
        const bool cleaned = routesModified == 1 || killSwitch == 1;
        // A stale configuration file in the temp folder must be removed by the start-up check.
        QFile stale(_folders->tempDir() + QStringLiteral("/halvovpn_tun_1.json"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        LogCapture log;
        WindowsTunController tun;
        // onInit starts the check and the driver load; settling the clock runs them to the end.
        tun.onInit();
        ManualClock::settle();

        QVERIFY(tun.isServiceReady());
        QVERIFY(!stale.exists());
        QCOMPARE(log.contains(QStringLiteral("[TUN] Found orphaned routes from previous crash - cleaning up...")), cleaned);
        const QString take = QStringLiteral("powershell -NoProfile -Command ");
        // The record is always read; the undo lines follow only when the record is marked.
        QStringList expected{take + TunScripts::recordRead()};
        if (cleaned) {
            expected << QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0") << QStringLiteral("route delete 128.0.0.0 mask 128.0.0.0");
            if (!hostRoute.isEmpty())
                expected << QStringLiteral("route delete ") + hostRoute;
            expected << dnsLines << QStringLiteral("route print");
            // The DNS is read back only when DNS lines were sent.
            if (!dnsLines.isEmpty())
                expected << take + TunScripts::dnsRead(TunDns::interfaces);
            expected << take + TunScripts::registryWrite(0, {}) << take + TunScripts::recordRead();
        }
        QCOMPARE(runLines(), expected);
        QVERIFY(!tun.routesModified() && !tun.serverIp());
        // Every row ends with RoutesModified 0 and nothing remembered in the controller.
        QCOMPARE(_runner->network.recordValue(QStringLiteral("RoutesModified")), QStringLiteral("0"));
    }

    void aDriverThatWillNotLoadIsReported() {
        // The driver will not load, so initialization fails and the service is not ready.
        _loader->failWith = QStringLiteral("bad image");
        WindowsTunController tun;
        awaitTask(tun.initializeTunService(), _clock.get());
        QVERIFY(!tun.isServiceReady());
        // The failure message is kept in errorMessage.
        QCOMPARE(tun.errorMessage(),
                 QStringLiteral("Failed to initialize TUN service: Exception: WinTun service initialization failed"));
    }
};

QTEST_GUILESS_MAIN(WindowsTunControllerTest)
#include "tst_windowstuncontroller.moc"
