#include "app/startup/wiring/locatorvpnenvironment.h"
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"
#include "app/core/servicelocator.h"
#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/connection/tunnel/tunscripts.h"
#include "benchmarks.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/backendfixture.h"
#include "support/clientfolders.h"
#include "support/recordingviews.h"
#include "support/fakevpnenvironment.h"
#include "support/serverfixtures.h"
#include "support/simulateddrive.h"
#include "support/simulatedmachine.h"

#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {
// The fixed waits between the release and Connected, in the order the road sleeps them: the
// slider's hand-off, the tunnel's settle after naming its adapter and its eight one-second
// checks that sing-box still runs, and the establishment wait's first check.
constexpr int kMandatedMs =
    int(SliderController::kHandOffDelayMs + WindowsTunController::settleAfterNaming.count() +
        WindowsTunController::readinessChecks * WindowsTunController::readinessCheckInterval.count() +
        std::chrono::milliseconds(VpnController::kEstablishmentStep).count());

// Real time passes until done holds; false when it still does not after limitMs.
template <class Done> bool waitUntil(Done done, int limitMs = 60000) {
    for (QDeadlineTimer limit(limitMs); !limit.hasExpired() && !done();)
        QTest::qWait(1);
    return done();
}

// The knob dragged across its whole travel and held there, not yet released.
void holdAcross(SliderController &slider, bool towardsOn) {
    slider.onPanStart();
    slider.onPanUpdate(towardsOn ? slider.maxDragDistance() : -slider.maxDragDistance());
}

// The client as start-up leaves it for a member: backend session services on the stand-in
// backend, the real tunnel and VPN controllers on the simulated machine, the slider, and a
// server selected. Set up on the manual clock; the runs go on the real one.
struct ConnectRoad {
    BackendFixture world;
    SimulatedMachine machine;
    RecordingViews views;
    ConnectionTrackingService *tracking = nullptr;
    VpnController *vpn = nullptr;
    SliderController *slider = nullptr;

    explicit ConnectRoad(bool killSwitch) {
        world.signIn(QStringLiteral("member"));
        for (const char *name : {"RoutesModified", "KillSwitchActive"})
            machine.setRegistryValue(TunScripts::registryKey, QLatin1String(name), QStringLiteral("DWORD"), 0);
        for (const char *name : {"ServerIP", "OriginalDns"})
            machine.setRegistryValue(TunScripts::registryKey, QLatin1String(name), QStringLiteral("String"), QString());
        QDir().mkpath(Platform::folders().executableDir());
        QDir().mkpath(Platform::folders().documentsDir());
        ClientFolders::placeStandinComponents(Platform::folders());

        ServiceLocator &locator = ServiceLocator::instance();
        locator.put<ApiService>(new ApiService);
        tracking = locator.put<ConnectionTrackingService>(new ConnectionTrackingService(world.deviceIds.get()));
        auto *tunnel = locator.put<WindowsTunController>(new WindowsTunController);
        vpn = locator.put<VpnController>(new VpnController(std::make_unique<LocatorVpnEnvironment>(std::make_unique<HeldServerSelection>())));
        slider = locator.put<SliderController>(new SliderController);
        // Start-up's own work (the tunnel's checks, the adoption look 1 s in) ends first.
        driveWhileIdle(world.clock, [&] {
            return tunnel->isServiceReady() && vpn->isWindowsInitialized() && slider->maxDragDistance() > 0 &&
                   world.clock.elapsedMs() > 2000;
        }, -1);
        vpn->setKillSwitchEnabled(killSwitch);
        const QString link = ServerFixtures::vmessLink(QStringLiteral("203.0.113.10"));
        vpn->setSelectedServer(ServerFixtures::frankfurt(QStringLiteral("7"), link).forConnection());
        Clock::setCurrent(nullptr);
    }

    ~ConnectRoad() {
        ServiceLocator &locator = ServiceLocator::instance();
        locator.remove<SliderController>();
        locator.remove<VpnController>();
        locator.remove<WindowsTunController>();
        locator.remove<ConnectionTrackingService>();
        locator.remove<ApiService>();
        waitUntil(nothingInFlight);
    }

    bool settled() const { return nothingInFlight() && machine.adaptersStartingWith(QStringLiteral("HalvoVPN-Tun")).isEmpty(); }

    // One release to Connected in milliseconds, then the drag back; -1 when the road failed.
    double run() {
        QElapsedTimer sinceRelease;
        double connectedMs = -1;
        const auto connection = QObject::connect(vpn, &VpnController::statusChanged, vpn, [&](VpnStatus status) {
            if (status == VpnStatus::Connected)
                connectedMs = double(sinceRelease.nsecsElapsed()) / 1e6;
        });
        holdAcross(*slider, true);
        // HALVO_BENCH_TRACE=1: the road's log lines on standard error, timed from the release.
        const int trace = Logger::instance().addSink([&, on = qEnvironmentVariableIsSet("HALVO_BENCH_TRACE")](const QString &line) {
            if (on)
                std::fprintf(stderr, "%8.1f %s\n", double(sinceRelease.nsecsElapsed()) / 1e6, qPrintable(line));
        });
        sinceRelease.start();
        slider->onPanEnd();
        const bool connected = waitUntil([&] { return connectedMs >= 0; });
        QObject::disconnect(connection);
        Logger::instance().removeSink(trace);
        // The connection's registration ends before the drag back, as a user's would.
        if (!connected || !waitUntil([&] { return tracking->hasActiveSession(); }))
            return -1;
        holdAcross(*slider, false);
        slider->onPanEnd();
        if (!waitUntil([&] { return vpn->status() == VpnStatus::Disconnected && !tracking->hasActiveSession() && settled(); }))
            return -1;
        return connectedMs;
    }
};
} // namespace

int sliderReleaseToConnected(int runs) {
    ConnectRoad road(qEnvironmentVariableIntValue("HALVO_BENCH_KILL_SWITCH") == 1);
    const QJsonObject before = comparableMachine(road.machine.state());
    std::printf("mandated %d\n", kMandatedMs);
    for (int i = 0; i < runs; ++i) {
        const double ms = road.run();
        if (ms < 0) {
            std::fprintf(stderr, "connect road: run %d did not connect and disconnect\n", i + 1);
            return 1;
        }
        if (comparableMachine(road.machine.state()) != before) {
            std::fprintf(stderr, "connect road: run %d left the simulated machine changed\n", i + 1);
            return 1;
        }
        std::printf("connect %.1f\n", ms);
        std::fflush(stdout);
    }
    return 0;
}
