// The public network lookup over loopback: the stand-in backend answers as the service's
// own lookups and, under /hosts/<key>, as every public service.
#include "app/networkinfo/networkcontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/networkinfo/httplookuptransport.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "support/networktesting.h"
#include "support/standinbackend.h"
#include "support/storagefixture.h"

#include <QJsonObject>

// Each test slot gets a fresh backend, storage folder and registered StorageService, because Qt
// Test calls init before every slot and cleanup after it.
class TestNetworkLookup : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinBackend> _backend;
    std::unique_ptr<StorageFixture> _storageFolders;
    // Installed as the current Clock in init, so tests move time forward with runFor and
    // awaitNetworkTask and never wait in real time.
    ManualClock _clock;

    std::unique_ptr<NetworkController> makeController() {
        // Each call builds a new controller on the real HTTP transport, so its requests really
        // reach the loopback backend.
        return std::make_unique<NetworkController>(std::make_unique<HttpLookupTransport>());
    }

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        Clock::setCurrent(&_clock);
        _backend = std::make_unique<StandinBackend>();
        QVERIFY(_backend->isRunning());
        // Points the service's own lookup endpoints at the backend; cleanup undoes this with
        // resetForTests.
        AppConstants::loadFromText(_backend->envText());
        // Sends the public-service lookups to the backend's /hosts prefix; cleanup unsets the
        // variable so it cannot carry over into a later slot.
        qputenv("HALVOVPN_LOOKUP_BASE", (_backend->baseUrl() + QStringLiteral("/hosts")).toUtf8());
        // The lookup's own ApiService reads the registered storage.
        _storageFolders = std::make_unique<StorageFixture>();
        auto storage = std::make_unique<StorageService>();
        // The storage is initialised before it is registered, and release hands ownership to the
        // ServiceLocator, which cleanup removes it from.
        awaitTask(storage->init());
        ServiceLocator::instance().put<StorageService>(storage.release());
    }

    void cleanup() {
        qunsetenv("HALVOVPN_LOOKUP_BASE");
        ServiceLocator::instance().remove<StorageService>();
        // Pending timed work settles while the storage folders and backend still exist; only then
        // are they torn down, with the clock cleared last.
        ManualClock::settle();
        _storageFolders.reset();
        _backend.reset();
        AppConstants::resetForTests();
        Clock::setCurrent(nullptr);
    }

    void theServiceOwnLookupsFindAddressAndLocation() {
        auto network = makeController();
        awaitNetworkTask(network->fetchNetworkInfo(), _clock);
        // The extra 500 ms lets any work that follows the awaited task run before the result is
        // checked.
        runFor(_clock, std::chrono::milliseconds(500));
        QCOMPARE(*network->currentNetwork(), NetworkInfo("198.51.100.23", "Netherlands", "NL", "Amsterdam", 52.37, 4.89));
        // When the service's own lookups succeed, the public address service is never asked.
        QVERIFY(_backend->requests(QStringLiteral("/hosts/ipify")).isEmpty());
    }

    void failingOwnServicesFallBackToThePublicOnes() {
        // Both of the service's own lookups fail once; the address and city must still arrive
        // through the public services.
        _backend->failNext(QStringLiteral("/ipify"), 500);
        _backend->failNext(QStringLiteral("/geoip/198.51.100.23/json/"), 503);
        auto network = makeController();
        awaitNetworkTask(network->fetchNetworkInfo(), _clock);
        runFor(_clock, std::chrono::milliseconds(500));
        QCOMPARE(network->currentNetwork()->ip(), QStringLiteral("198.51.100.23"));
        QCOMPARE(network->currentNetwork()->city(), QStringLiteral("Amsterdam"));
        QCOMPARE(_backend->requests(QStringLiteral("/hosts/ipify")).size(), 1);
        // A 500 or 503 is a failure, not a rate limit; only the 429 case below sets it.
        QVERIFY(!network->isRateLimited());
    }

    void aRateLimitedLocationPausesNormalLookupsOnly() {
        _backend->failNext(QStringLiteral("/geoip/198.51.100.23/json/"), 429);
        auto network = makeController();
        awaitNetworkTask(network->fetchNetworkInfo(), _clock);
        runFor(_clock, std::chrono::milliseconds(500));
        QVERIFY(network->isRateLimited());
        // While rate-limited, a second ordinary fetch sends no new address request, so the count
        // stays the same.
        const int asked = _backend->requests(QStringLiteral("/ipify")).size();
        awaitNetworkTask(network->fetchNetworkInfo(), _clock);
        QCOMPARE(_backend->requests(QStringLiteral("/ipify")).size(), asked);

        // The VPN refresh still runs while rate-limited: it asks the public address service once
        // and moves the old result to previousNetwork.
        awaitNetworkTask(network->forceRefreshForVPNEstablishment(), _clock);
        runFor(_clock, std::chrono::milliseconds(500));
        QCOMPARE(_backend->requests(QStringLiteral("/hosts/httpbin/ip")).size(), 1);
        QCOMPARE(network->previousNetwork()->city(), QStringLiteral("Amsterdam"));
        QCOMPARE(network->currentNetwork()->countryCode(), QStringLiteral("NL"));
    }
};

QTEST_GUILESS_MAIN(TestNetworkLookup)
#include "tst_networklookup.moc"
