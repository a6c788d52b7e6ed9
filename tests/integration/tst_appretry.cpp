#include "app/account/legalservice.h"
#include "app/backend/apiservice.h"
#include "app/connection/slidercontroller.h"
#include "app/core/appconstants.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/startup/viewwiring.h"
#include "app/storage/storageservice.h"
#include "app/storage/storethread.h"
#include "app/views/app.h"
#include "app/views/views.h"
#include "support/fakecommandrunner.h"
#include "support/networktesting.h"
#include "support/shellreset.h"
#include "support/standinbackend.h"
#include "support/storagefixture.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <utility>

namespace {
const QString kLegalPath = QStringLiteral("/custom/v1/legal/documents");
} // namespace

// The error view's "Retry" against the stand-in backend: what outlives the restart keeps
// working on the new services, and the routes beneath the failed page stay.
class AppRetryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinBackend> backend;
    std::unique_ptr<StorageFixture> folders;
    std::unique_ptr<FakeCommandRunner> commands;
    std::unique_ptr<ManualClock> clock;

private slots:
    void initTestCase() {
        Logger::instance().setConsoleEnabled(false);
        ViewWiring::connect();
        AppViews::setCurrent(Views::instance());
    }
    void init() {
        backend = std::make_unique<StandinBackend>();
        QVERIFY(backend->isRunning());
        folders = std::make_unique<StorageFixture>();
        commands = std::make_unique<FakeCommandRunner>();
        clock = std::make_unique<ManualClock>();
        qputenv("HALVOVPN_LOOKUP_BASE", backend->lookupBase().toUtf8());
        qputenv("HALVOVPN_LOOKUP_NOMINATIM", (backend->baseUrl() + QStringLiteral("/geocode")).toUtf8());
        Platform::setCommands(commands.get());
        Clock::setCurrent(clock.get());
        AppConstants::resetForTests();
        AppConstants::loadFromText(backend->envText());
        resetShell();
    }
    void cleanup() {
        settleInFlight();
        resetShell();
        Clock::setCurrent(nullptr);
        Platform::setCommands(nullptr);
        clock.reset();
        commands.reset();
        folders.reset();
        backend.reset();
        AppConstants::resetForTests();
        qunsetenv("HALVOVPN_LOOKUP_BASE");
        qunsetenv("HALVOVPN_LOOKUP_NOMINATIM");
    }

    // "/profile" failed over "/home"; Retry lands while a legal document is being prepared.
    // Nothing runs on a dropped store, the failed page alone is built again above "/home",
    // and the legal texts, which outlive the restart, reach the backend and the new store.
    void retryOnAFailedPushedRouteKeepsHomeAndTheLegalTexts() {
        auto *opening = new StorageService;
        awaitTask(opening->init());
        ServiceLocator::instance().put(opening);
        ServiceLocator::instance().put(new ApiService);
        auto *legal = ServiceLocator::instance().put(new LegalService);
        QVERIFY(QTest::qWaitFor([&] { return !legal->isLoading(); }, 30000));
        QCOMPARE(backend->requests(kLegalPath).size(), 1);

        Views &views = *Views::instance();
        views.replaceRouteStack(QStringLiteral("/home"));
        QPointer<SliderController> firstSlider = ServiceLocator::instance().tryFind<SliderController>();
        QVERIFY(firstSlider);
        views.pushRoute(QStringLiteral("/profile"));
        App::instance()->reportViewError(QStringLiteral("/profile: the screen could not be built"));
        QSignalSpy rebuilt(&views, &Views::topRouteRebuilt);
        QSignalSpy replaced(&views, &Views::routeStackReplaced);

        // The answer is held back for a while, so the store thread can be held while the
        // request is on the wire: the answer's document then waits there to be prepared, and
        // Retry drops the store meanwhile.
        settleInFlight();
        backend->delayNext(kLegalPath, 2000);
        legal->refresh();
        QVERIFY(QTest::qWaitFor([] { return HttpClient::requestsInFlight() == 1; }, 30000));
        QSemaphore release;
        bool released = false;
        const auto unblock = [&] {
            if (!std::exchange(released, true))
                release.release();
        };
        const auto unblockAtExit = qScopeGuard(unblock);
        StoreThread::post([&release] { release.acquire(); });
        QVERIFY(QTest::qWaitFor([] { return HttpClient::requestsInFlight() == 0; }, 30000));
        QVERIFY2(legal->isLoading(), "the document waits for the store thread");
        App::instance()->restartAppServices();
        QVERIFY(QTest::qWaitFor([&] { return !ServiceLocator::instance().isRegistered<StorageService>(); }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        unblock();
        QVERIFY(QTest::qWaitFor([&] { return !legal->isLoading() && rebuilt.count() == 1; }, 30000));
        settleInFlight();

        QCOMPARE(rebuilt.first().first().toString(), QStringLiteral("/profile"));
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(views.routeStack(), (QStringList{QStringLiteral("/home"), QStringLiteral("/profile")}));
        QVERIFY(firstSlider.isNull());
        QPointer<SliderController> slider = ServiceLocator::instance().tryFind<SliderController>();
        QVERIFY2(slider, "the home screen beneath is bound again");

        // A refresh cut off by the restart may have said so; the back step would close that first.
        while (views.noticeShowing())
            views.closeNotice();
        views.goBack();
        QCOMPARE(views.routeStack(), QStringList{QStringLiteral("/home")});
        QCOMPARE(ServiceLocator::instance().tryFind<SliderController>(), slider.data());

        backend->reset();
        StorageService *store = ServiceLocator::instance().find<StorageService>();
        store->remove(QString::fromLatin1(StorageKeys::cachedTerms));
        awaitNetworkTask(legal->refreshLegalDocuments(), *clock);
        QCOMPARE(backend->requests(kLegalPath).size(), 1);
        QVERIFY(!store->read<QString>(QString::fromLatin1(StorageKeys::cachedTerms)).value_or(QString()).isEmpty());
    }
};

QTEST_MAIN(AppRetryTest)
#include "tst_appretry.moc"
