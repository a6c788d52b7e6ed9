/*
 * Drives the start-up gate on virtual time: after start() the gate waits 500 ms, runs the version
 * check and then the disclosure check, and either routes to "/home", raises the update wall or
 * asks for the disclosure. The test supplies those checks as hooks, which count their calls and
 * each sleep kCheckTime on a ManualClock, so a test can step into the middle of a check or make it
 * fail. Recording views, a fake URL opener and a fake application exit capture the routes,
 * notices, opened addresses and close steps the gate causes. The view's answers are played by
 * calling accept, reject, disclosureDismissed, updateWallEnded, openStore and retry directly, and
 * NavigationHold is checked for holding other routes until the gate passes.
 */
#include "app/views/disclosurewrapperstate.h"
#include "app/core/logger.h"
#include "app/views/navigationhold.h"
#include "support/fakeapplicationexit.h"
#include "support/fakeurlopener.h"
#include "support/recordingviews.h"
#include "support/testing.h"

namespace {
// A version result that makes the gate raise the update wall and carries an https store address.
const VersionCheckResult kBlocked(true, QStringLiteral("Please update."), QStringLiteral("https://get.example/halvo"), 12,
                                  QStringLiteral("2.0.1"));
// Each hook sleeps 300 ms, so a full pass from start() to "/home" takes 500 + 300 + 300 = 1100 ms.
constexpr milliseconds kCheckTime{300};
} // namespace

// The start-up gate's steps on virtual time, with the checks and the dialogs played by the
// test: the view's part is to open what the signals ask for and report back.
class DisclosureWrapperStateTest : public QObject {
    Q_OBJECT

public:
    // The services as the gate sees them; each check takes kCheckTime.
    QCoro::Task<VersionCheckResult> checkVersion() {
        ++versionChecks;
        // The sleep comes after the counter, so a check counts as made as soon as it has started.
        co_await Clock::current().sleep(kCheckTime);
        co_return version;
    }
    QCoro::Task<bool> hasAccepted() {
        ++disclosureChecks;
        co_await Clock::current().sleep(kCheckTime);
        // The failure surfaces only after the check's full 300 ms.
        if (disclosureCheckFails)
            throw AppError(QStringLiteral("store unreadable"));
        co_return accepted;
    }
    QCoro::Task<> markAccepted() {
        ++marks;
        co_await Clock::current().sleep(kCheckTime);
        if (storeFails)
            throw AppError(QStringLiteral("cannot write"));
        // Acceptance is recorded only when the write succeeds.
        accepted = true;
    }

private:
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<RecordingViews> views;
    std::unique_ptr<FakeUrlOpener> opener;
    std::unique_ptr<FakeApplicationExit> exits;
    // Destroyed first in cleanup, before the fakes and the clock.
    std::unique_ptr<DisclosureWrapperState> gate;
    VersionCheckResult version;
    bool accepted = false;
    bool storeFails = false;
    bool disclosureCheckFails = false;
    int versionChecks = 0;
    int disclosureChecks = 0;
    int marks = 0;

    void makeGate() {
        gate = std::make_unique<DisclosureWrapperState>();
        // The hooks capture this, so the gate must not outlive the test object; cleanup resets it
        // first.
        gate->setHooks({[this] { return checkVersion(); }, [this] { return hasAccepted(); },
                        [this] { return markAccepted(); }});
    }

    void run(milliseconds duration) { clock->advance(duration); }

private slots:
    // The clock is made current and the fakes exist before the gate is built last, and every flag
    // and counter is reset so that no state carries over between tests.
    void init() {
        Logger::instance().setConsoleEnabled(false);
        clock = std::make_unique<ManualClock>();
        Clock::setCurrent(clock.get());
        views = std::make_unique<RecordingViews>();
        opener = std::make_unique<FakeUrlOpener>();
        exits = std::make_unique<FakeApplicationExit>();
        version = VersionCheckResult::pass();
        accepted = storeFails = disclosureCheckFails = false;
        versionChecks = disclosureChecks = marks = 0;
        makeGate();
    }
    void cleanup() {
        // The gate goes first, then the fakes; the clock is made not current before it is
        // destroyed.
        gate.reset();
        exits.reset();
        opener.reset();
        views.reset();
        Clock::setCurrent(nullptr);
        clock.reset();
    }

    void acceptedBeforeGoesHomeAfterHalfASecondAndTheChecks() {
        accepted = true;
        QSignalSpy disclosures(gate.get(), &DisclosureWrapperState::disclosureRequested);
        gate->start();
        // A second start() adds no second run of the checks: the count below stays at 1.
        gate->start(); // a second build of the view starts nothing more
        // The 500 ms start delay has not ended, so the version check has not started yet.
        run(milliseconds(499));
        QCOMPARE(versionChecks, 0);
        // Takes virtual time to 1099 ms, one short of the 1100 ms the delay and both checks need.
        run(milliseconds(1) + 2 * kCheckTime - milliseconds(1));
        QVERIFY(views->routes.isEmpty());
        run(milliseconds(1));
        QCOMPARE(views->routes, QStringList{QStringLiteral("/home")});
        QCOMPARE(versionChecks, 1);
        QCOMPARE(disclosureChecks, 1);
        QCOMPARE(disclosures.size(), 0);
        // The gate still reports loading after routing home.
        QVERIFY(gate->isLoading());
    }

    void firstRunShowsTheDisclosureAndAcceptingLeadsHome() {
        QSignalSpy disclosures(gate.get(), &DisclosureWrapperState::disclosureRequested);
        QSignalSpy closes(gate.get(), &DisclosureWrapperState::disclosureClosed);
        LogCapture log;
        gate->start();
        // 2000 ms is past the 1100 ms of the start-up sequence, so both checks have ended.
        run(milliseconds(2000));
        QCOMPARE(disclosures.size(), 1);
        QVERIFY(!gate->isLoading());
        QVERIFY(views->routes.isEmpty());
        gate->accept();
        // The second press adds no second write: marks stays at 1.
        gate->accept(); // a second press while storing does nothing more
        run(kCheckTime);
        QCOMPARE(marks, 1);
        QCOMPARE(closes.size(), 1);
        QCOMPARE(views->routes, QStringList{QStringLiteral("/home")});
        // The acceptance line is logged before the navigation line.
        QVERIFY(log.indexOf(QStringLiteral("✅ [DISCLOSURE] User accepted VPN disclosure")) <
                log.indexOf(QStringLiteral("✅ [DISCLOSURE_WRAPPER] User accepted disclosure - navigating to home")));
    }

    void acceptingWithAStoreThatCannotWriteStillLeadsHome() {
        storeFails = true;
        QSignalSpy closes(gate.get(), &DisclosureWrapperState::disclosureClosed);
        LogCapture log;
        gate->start();
        run(milliseconds(2000));
        gate->accept();
        run(kCheckTime);
        QCOMPARE(closes.size(), 1);
        QCOMPARE(views->routes, QStringList{QStringLiteral("/home")});
        QVERIFY(log.contains(QStringLiteral("❌ [DISCLOSURE] Error saving acceptance: Exception: cannot write")));
        // The failed write is logged and the acceptance stays unset, yet the disclosure still
        // closes and the route still goes to "/home".
        QVERIFY(!accepted);
    }

    void requiredUpdateShowsTheWallAndRunsTheChecksAgainAfterIt() {
        version = kBlocked;
        QSignalSpy walls(gate.get(), &DisclosureWrapperState::updateRequired);
        QSignalSpy disclosures(gate.get(), &DisclosureWrapperState::disclosureRequested);
        gate->start();
        run(milliseconds(2000));
        QCOMPARE(walls.size(), 1);
        QCOMPARE(gate->updateResult(), kBlocked);
        QVERIFY(!gate->isLoading());
        // A required update stops the sequence after the version check, so the disclosure check
        // never runs.
        QCOMPARE(disclosureChecks, 0);
        // Nothing the gate does closes the wall; once it has ended, the checks start over.
        gate->updateWallEnded();
        // After the wall ends, the 500 ms start delay applies again, so no new version check has
        // started at 499 ms.
        run(milliseconds(499));
        QCOMPARE(versionChecks, 1);
        run(milliseconds(1000));
        // By 1499 ms the second check has run and, still blocked, has raised the wall a second
        // time.
        QCOMPARE(versionChecks, 2);
        QCOMPARE(walls.size(), 2);
        version = VersionCheckResult::pass();
        gate->updateWallEnded();
        run(milliseconds(2000));
        QCOMPARE(disclosures.size(), 1);
        // With the update passed and the acceptance still unset, the disclosure is requested and
        // no route is taken.
        QVERIFY(views->routes.isEmpty());
    }

    void updateButton_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("logLine");
        // Only an https address that the system can open is handed to the opener.
        QTest::newRow("https") << "https://get.example/halvo" << true << true
                               << "✅ [UPDATE_MODAL] Opened store URL: https://get.example/halvo";
        QTest::newRow("system cannot open it") << "https://get.example/halvo" << false << false
                                               << "❌ [UPDATE_MODAL] Cannot launch URL: https://get.example/halvo";
        // http and other schemes with a host are refused with "Cannot launch URL"; javascript: and
        // file: addresses throw "Not a web address".
        QTest::newRow("plain http") << "http://get.example/halvo" << true << false
                                    << "❌ [UPDATE_MODAL] Cannot launch URL: http://get.example/halvo";
        QTest::newRow("another scheme with a host") << "ftp://get.example/halvo" << true << false
                                                    << "❌ [UPDATE_MODAL] Cannot launch URL: ftp://get.example/halvo";
        QTest::newRow("script") << "javascript:alert(1)" << true << false
                                << "❌ [UPDATE_MODAL] Error opening store: Exception: Not a web address: javascript:alert(1)";
        QTest::newRow("local file") << "file:///etc/passwd" << true << false
                                    << "❌ [UPDATE_MODAL] Error opening store: Exception: Not a web address: file:///etc/passwd";
        // For these malformed addresses only the common prefix of the error line is checked.
        QTest::newRow("no host") << "https:///halvo" << true << false << "❌ [UPDATE_MODAL] Error opening store: ";
        QTest::newRow("relative") << "get.example/halvo" << true << false << "❌ [UPDATE_MODAL] Error opening store: ";
        QTest::newRow("not an address") << "http://[::1" << true << false << "❌ [UPDATE_MODAL] Error opening store: ";
    }
    void updateButton() {
        QFETCH(QString, address);
        QFETCH(bool, openable);
        QFETCH(bool, opened);
        QFETCH(QString, logLine);
        version = VersionCheckResult(true, QString(), address, 12, QString());
        opener->openable = openable;
        gate->start();
        run(milliseconds(2000));
        // The capture starts after start-up, so it holds only what openStore logs.
        LogCapture log;
        gate->openStore();
        QCOMPARE(opener->opened, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
        QVERIFY2(log.contains(logLine), qPrintable(log.joined()));
        // No row shows a notice; a notice is shown only when there is no address at all.
        QVERIFY(views->notices.isEmpty());
    }

    void updateButtonWithoutAddressShowsTheStoreNotice() {
        version = VersionCheckResult(true, QStringLiteral("m"), QString(), 12, QStringLiteral("2.0.1"));
        gate->start();
        run(milliseconds(2000));
        LogCapture log;
        gate->openStore();
        // With an empty address the opener is never asked.
        QVERIFY(opener->asked.isEmpty());
        QVERIFY(log.contains(QStringLiteral("⚠️ [UPDATE_MODAL] No update URL configured by admin")));
        QCOMPARE(views->notices.size(), 1);
        const Notice &notice = views->notices.first();
        QCOMPARE(notice.title, QStringLiteral("Update Available"));
        QCOMPARE(notice.text, QStringLiteral("Please search for HalvoVPN in your app store to update."));
        QCOMPARE(notice.place, Notice::Place::Top);
        QCOMPARE(notice.background, QColor(Qt::white));
        QCOMPARE(notice.textColor, QColor::fromRgba(0xFF1E3A8A));
        // A top notice with a white background, shown for 4000 ms.
        QCOMPARE(notice.durationMs, 4000);
        QVERIFY(views->routes.isEmpty());
    }

    void failingDisclosureCheckShowsTheDisclosure() {
        disclosureCheckFails = true;
        QSignalSpy disclosures(gate.get(), &DisclosureWrapperState::disclosureRequested);
        LogCapture log;
        gate->start();
        run(milliseconds(2000));
        QCOMPARE(disclosures.size(), 1);
        // A failed disclosure check is treated as not accepted: the error is logged and the
        // disclosure is shown.
        QVERIFY(log.contains(QStringLiteral("❌ [DISCLOSURE_WRAPPER] Error during startup checks: Exception: store unreadable")));
        QVERIFY(views->routes.isEmpty());
    }

    void disclosureEndingWithoutAcceptanceShowsTheErrorViewAndRetryStartsOver() {
        gate->start();
        run(milliseconds(2000));
        // The disclosure closing without accept or reject leads to an error notice, not to a
        // route.
        gate->disclosureDismissed();
        QVERIFY(!gate->isLoading());
        QCOMPARE(views->notices.size(), 1);
        const Notice &notice = views->notices.first();
        QCOMPARE(notice.title, QStringLiteral("Error"));
        QCOMPARE(notice.text, QStringLiteral("Unable to load disclosure. Please restart the app."));
        QCOMPARE(notice.place, Notice::Place::Bottom);
        QCOMPARE(notice.background, QColor::fromRgba(0xFFD00F0F));
        QCOMPARE(notice.textColor, QColor(Qt::white));
        // A bottom notice in red, shown for 5000 ms.
        QCOMPARE(notice.durationMs, 5000);

        accepted = true;
        // retry runs the whole sequence again from the start delay, so the version check runs a
        // second time.
        gate->retry();
        QVERIFY(gate->isLoading());
        run(milliseconds(2000));
        QCOMPARE(versionChecks, 2);
        QCOMPARE(views->routes, QStringList{QStringLiteral("/home")});
    }

    void notNowClosesTheApplicationThenEndsTheProcessWithZero() {
        gate->start();
        run(milliseconds(2000));
        const qint64 pressed = clock->elapsedMs();
        LogCapture log;
        // reject closes the application at once, at the press time.
        gate->reject();
        run(milliseconds(199));
        QCOMPARE(exits->steps, QStringList{QStringLiteral("close at %1").arg(pressed)});
        run(milliseconds(1));
        // The process exit with code 0 follows 200 ms after the close.
        QCOMPARE(exits->steps, (QStringList{QStringLiteral("close at %1").arg(pressed),
                                            QStringLiteral("exit 0 at %1").arg(pressed + 200)}));
        QVERIFY(log.contains(QStringLiteral("❌ [DISCLOSURE] User rejected VPN disclosure - closing app")));
        // Rejecting never stores anything.
        QCOMPARE(marks, 0);
        QVERIFY(views->routes.isEmpty());
    }

    void navigationByOthersIsHeldUntilTheGatePasses() {
        version = kBlocked;
        gate->start();
        run(milliseconds(2000));
        // A sign-out during start-up asks for "/home" while the wall is up.
        QVERIFY(NavigationHold::holds(QStringLiteral("/home")));
        // While the gate has not passed, other routes asked for are held instead of being taken.
        QVERIFY(NavigationHold::holds(QStringLiteral("/settings")));
        QVERIFY(views->routes.isEmpty());
        version = VersionCheckResult::pass();
        gate->updateWallEnded();
        run(milliseconds(2000));
        // Even past the wall and with the disclosure shown, the hold stays until the gate passes.
        QVERIFY(NavigationHold::isHolding());
        gate->accept();
        run(kCheckTime);
        // The latest held route replaces the gate, as its own "/home" would have.
        QCOMPARE(views->routes, QStringList{QStringLiteral("/settings")});
        // The hold ends when the gate passes, and after that routes are no longer held.
        QVERIFY(!NavigationHold::isHolding());
        QVERIFY(!NavigationHold::holds(QStringLiteral("/home")));
    }

    void gateWhoseViewIsGoneActsOnNothing_data() {
        QTest::addColumn<int>("goneAfterMs");
        // 100 ms falls in the 500 ms start delay, 600 ms in the version check (500–800 ms) and 900
        // ms in the disclosure check (800–1100 ms).
        QTest::newRow("before the start delay ends") << 100;
        QTest::newRow("during the version check") << 600;
        QTest::newRow("during the disclosure check") << 900;
    }
    void gateWhoseViewIsGoneActsOnNothing() {
        QFETCH(int, goneAfterMs);
        // Acceptance is set so that a gate still alive would route to "/home"; nothing appearing
        // shows the destroyed gate acted on nothing.
        accepted = true;
        gate->start();
        run(milliseconds(goneAfterMs));
        gate.reset();
        // Destroying the gate releases the navigation hold.
        QVERIFY(!NavigationHold::isHolding());
        run(milliseconds(5000));
        QVERIFY(views->routes.isEmpty());
        QVERIFY(views->notices.isEmpty());
    }

    void gateGoneWhileStoringTheAcceptanceActsOnNothing() {
        gate->start();
        run(milliseconds(2000));
        gate->accept();
        // Destroys the gate 150 ms into storing the acceptance.
        run(kCheckTime / 2);
        gate.reset();
        run(milliseconds(2000));
        // The write already started still finishes, but no route follows it.
        QCOMPARE(marks, 1);
        QVERIFY(views->routes.isEmpty());
    }
};

QTEST_MAIN(DisclosureWrapperStateTest)
#include "tst_disclosurewrapperstate.moc"
