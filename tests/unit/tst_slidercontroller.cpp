/*
 * Tests SliderController, the logic behind the VPN slider knob, against a VpnControllerWorld
 * driven by a ManualClock. The hooks count connection attempts and device-limit checks, keep the
 * after-next-frame callback for the test to run, scale width units by _scale and return the test's
 * account. Drags go either straight to the mechanics through onPanStart, onPanUpdate and onPanEnd,
 * or through handlePan*, which first applies the access rules. Timed effects are checked at exact
 * millisecond boundaries by advancing the clock: the hand-off 150 ms after release and the reset
 * of the completed mark after 500 ms. init builds a fresh world and restores the defaults, and
 * cleanup tears the slider down before the world it refers to.
 */
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/appconstants.h"
#include "support/testing.h"
#include "support/vpncontrollerworld.h"

#include <QJsonDocument>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {
// Width units of 5 logical pixels keep the geometry in whole numbers: the travel is 205, the
// rests are at 10 and 215, the middle at 112.5.
constexpr double kScale = 5;

// Stands in for the device-limit request. When fail is set it fails with an AppError, with no JSON
// it yields an empty optional, and otherwise it yields the parsed object.
QCoro::Task<std::optional<QJsonObject>> answer(std::optional<QByteArray> json, bool fail) {
    if (fail)
        throw AppError(QStringLiteral("backend unreachable"));
    if (!json)
        co_return std::nullopt;
    co_return QJsonDocument::fromJson(*json).object();
}
} // namespace

class TestSliderController : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    // Owns the VPN controller, clock and recorded views that the slider's hooks reach into.
    std::unique_ptr<VpnControllerWorld> _world;
    std::unique_ptr<SliderController> _slider;
    // Holds the callback the slider passed to afterNextFrame, so the test chooses when the first
    // frame is drawn.
    std::function<void()> _frame;
    // Read by the wp hook on every call, so changing it between calls acts like resizing the
    // window.
    double _scale = kScale;
    int _attempts = 0;
    int _limitChecks = 0;
    // An empty value means the request returns no answer.
    std::optional<QByteArray> _limitAnswer;
    bool _limitFails = false;
    // An empty value means signed out; init sets a premium account with 0 coins.
    std::optional<SliderAccess::Account> _account;

    ManualClock &clock() { return _world->clock; }
    VpnController &vpn() { return *_world->vpn; }
    SliderController &slider() { return *_slider; }

    // Runs onInit, settles pending work so the device-limit check made at registration finishes,
    // and then draws the first frame unless drawFrame is false.
    void build(bool drawFrame = true) {
        SliderController::Hooks hooks;
        hooks.vpn = [this] { return _world->vpn.get(); };
        hooks.attemptConnection = [this] { ++_attempts; };
        hooks.deviceLimitInfo = [this] {
            ++_limitChecks;
            return answer(_limitAnswer, _limitFails);
        };
        // The callback is stored, not run, and is replaced by any later request.
        hooks.afterNextFrame = [this](std::function<void()> callback) { _frame = std::move(callback); };
        hooks.wp = [this](double x) { return x * _scale; };
        hooks.account = [this] { return _account; };
        _slider = std::make_unique<SliderController>(hooks);
        _slider->onInit();
        ManualClock::settle();
        if (drawFrame && _frame)
            _frame();
    }

    // A drag from the state's rest place by dx, then its release.
    void drag(double dx) {
        slider().onPanStart();
        slider().onPanUpdate(dx);
        slider().onPanEnd();
    }

private slots:
    // The default answer permits connecting with 5 devices allowed and 4 active, which is what the
    // slider holds after build.
    void init() {
        _world = std::make_unique<VpnControllerWorld>(_root.path());
        _scale = kScale;
        _attempts = 0;
        _limitChecks = 0;
        _limitAnswer = QByteArray(R"({"can_connect": true, "max_devices": 5, "active_devices": 4})");
        _limitFails = false;
        _account = SliderAccess::Account{true, 0};
        _frame = nullptr;
    }

    // The slider goes first because its hooks point into the world.
    void cleanup() {
        _slider.reset();
        _world.reset();
    }

    // Before the first frame the travel is 0. After it, the travel is 41 wp × 5 = 205.
    void theTravelIsSetAfterTheFirstFrameOnly() {
        build(false);
        QCOMPARE(slider().maxDragDistance(), 0.0);
        _frame();
        QCOMPARE(slider().maxDragDistance(), 205.0);
        // A resized window moves the rests but keeps the travel.
        _scale = 4;
        QCOMPARE(slider().maxDragDistance(), 205.0);
        QCOMPARE(slider().getCurrentKnobPosition(true, VpnStatus::Connected), 4 * 43.0);
    }

    // Measured from the off rest, a release at or beyond 0.8 of the travel connects and one at or
    // below 0.2 disconnects. From on, −164 leaves 41, exactly 0.2, while −161.95 leaves 43.05,
    // about 0.21, and springs back to 205. With no frame drawn the travel is 0, so every drag is
    // clamped to 0 and springs back.
    void aReleaseConnectsDisconnectsOrSpringsBack_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("drawFrame");
        QTest::addColumn<double>("dx");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("justCompleted");
        // The travel is 205: 0.2 of it is 41, 0.8 is 164.
        QTest::newRow("on, back to exactly 0.2 disconnects") << true << true << -164.0 << 1 << 0.0 << true;
        QTest::newRow("on, back to 0.21 springs to on") << true << true << -161.95 << 0 << 205.0 << false;
        QTest::newRow("off, over to exactly 0.8 connects") << false << true << 164.0 << 1 << 205.0 << true;
        QTest::newRow("off, over to 0.79 springs to off") << false << true << 161.95 << 0 << 0.0 << false;
        QTest::newRow("off, past the right end clamps and connects") << false << true << 900.0 << 1 << 205.0 << true;
        QTest::newRow("on, past the left end clamps and disconnects") << true << true << -900.0 << 1 << 0.0 << true;
        QTest::newRow("off, travel still 0 springs back") << false << false << 120.0 << 0 << 0.0 << false;
        QTest::newRow("on, travel still 0 springs back") << true << false << -120.0 << 0 << 0.0 << false;
    }

    void aReleaseConnectsDisconnectsOrSpringsBack() {
        QFETCH(bool, connected);
        QFETCH(bool, drawFrame);
        QFETCH(double, dx);
        QFETCH(int, attempts);
        QFETCH(double, position);
        QFETCH(bool, justCompleted);
        vpn().setStatus(connected ? VpnStatus::Connected : VpnStatus::Disconnected);
        build(drawFrame);
        slider().onPanStart();
        QVERIFY(slider().isDragging());
        slider().onPanUpdate(dx);
        // The drag position is clamped to the travel while the knob moves, even for ±900.
        QVERIFY(slider().dragPosition() >= 0 && slider().dragPosition() <= slider().maxDragDistance());
        slider().onPanEnd();
        QVERIFY(!slider().isDragging());
        QCOMPARE(slider().dragPosition(), position);
        QCOMPARE(slider().justCompletedDrag(), justCompleted);
        // The attempt hook runs exactly 150 ms after release: not at 149 ms, but at 150 ms.
        clock().advance(149ms);
        QCOMPARE(_attempts, 0);
        clock().advance(1ms);
        QCOMPARE(_attempts, attempts);
    }

    // The hand-off scheduled by the completed drag still runs once, even though a new drag cleared
    // the completed mark. That second drag springs back, adds no attempt and logs no auto-reset.
    void theHandOffHappensOnceAlthoughANewDragStarts() {
        build();
        LogCapture log;
        drag(205);
        clock().advance(100ms);
        slider().onPanStart(); // a new drag within the 150 ms
        QVERIFY(!slider().justCompletedDrag());
        clock().advance(50ms);
        QCOMPARE(_attempts, 1);
        slider().onPanEnd(); // springs back: no second call
        clock().advance(1s);
        QCOMPARE(_attempts, 1);
        QVERIFY(!log.contains(QStringLiteral("Auto-resetting")));
    }

    // After a completed disconnect drag, the mark holds for 499 ms and clears at 500 ms with a log
    // line.
    void theCompletedMarkResetsAfter500ms() {
        vpn().setStatus(VpnStatus::Connected);
        build();
        LogCapture log;
        drag(-205);
        clock().advance(499ms);
        QVERIFY(slider().justCompletedDrag());
        clock().advance(1ms);
        QVERIFY(!slider().justCompletedDrag());
        QVERIFY(log.contains(QStringLiteral("🔄 [SLIDER] Auto-resetting justCompletedDrag after disconnection attempt")));
    }

    // At scale 5 the rests are 2 wp and 43 wp, so 10 and 215, and every transitional status puts
    // the knob in the middle at 112.5.
    void theKnobSitsWhereTheStateSays_data() {
        QTest::addColumn<VpnStatus>("status");
        QTest::addColumn<double>("position");
        QTest::newRow("disconnected: off") << VpnStatus::Disconnected << 10.0;
        QTest::newRow("connected: on") << VpnStatus::Connected << 215.0;
        QTest::newRow("connecting: middle") << VpnStatus::Connecting << 112.5;
        QTest::newRow("establishing: middle") << VpnStatus::Establishing << 112.5;
        QTest::newRow("disconnecting: middle") << VpnStatus::Disconnecting << 112.5;
    }

    void theKnobSitsWhereTheStateSays() {
        QFETCH(VpnStatus, status);
        QFETCH(double, position);
        build();
        QCOMPARE(slider().getCurrentKnobPosition(status == VpnStatus::Connected, status), position);
    }

    void aDraggedKnobFollowsTheDragAndAMismatchSyncsToTheState() {
        build();
        slider().onPanStart();
        slider().onPanUpdate(60);
        // While dragging, the knob sits at its rest plus the drag: 10 + 60 = 70.
        QCOMPARE(slider().getCurrentKnobPosition(false, VpnStatus::Disconnected), 70.0);
        slider().onPanUpdate(200);
        slider().onPanEnd();
        // Still disconnected right after a completed connect drag: the on-side place is at odds.
        LogCapture log;
        // The completed drag left the knob on the on side while the status still says
        // Disconnected. The call returns the off rest, clears the mark and logs the sync.
        QCOMPARE(slider().getCurrentKnobPosition(false, VpnStatus::Disconnected), 10.0);
        QVERIFY(!slider().justCompletedDrag());
        QVERIFY(log.contains(QStringLiteral("🔄 [SLIDER] Position-status mismatch detected, syncing to actual VPN status")));

        drag(205);
        QCOMPARE(slider().getCurrentKnobPosition(true, VpnStatus::Connected), 215.0); // agrees: kept
        QVERIFY(slider().justCompletedDrag());
    }

    // With can_connect missing, 3 of 3 active counts as reached. An empty object counts as reached
    // with defaults of 1 and 0. No answer, a failed request, or a value of the wrong type,
    // including the fraction 2.5, keeps the counts at 5 and 4 with isDeviceLimitReached false.
    void theDeviceLimitAnswerSetsTheValues_data() {
        QTest::addColumn<QByteArray>("json"); // empty: no answer
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<int>("maxDevices");
        QTest::addColumn<int>("active");
        QTest::newRow("full, without can_connect") << QByteArray(R"({"max_devices": 3, "active_devices": 3})") << false << true << 3 << 3;
        QTest::newRow("empty object") << QByteArray("{}") << false << true << 1 << 0;
        QTest::newRow("may connect") << QByteArray(R"({"can_connect": true, "max_devices": 2, "active_devices": 1})") << false << false << 2 << 1;
        QTest::newRow("may not connect") << QByteArray(R"({"can_connect": false, "max_devices": 2, "active_devices": 2})") << false << true << 2 << 2;
        QTest::newRow("no answer keeps the counts") << QByteArray() << false << false << 5 << 4;
        QTest::newRow("max_devices as text is a failure") << QByteArray(R"({"max_devices": "3", "active_devices": 3})") << false << false << 5 << 4;
        QTest::newRow("a fraction is a failure") << QByteArray(R"({"max_devices": 2.5})") << false << false << 5 << 4;
        QTest::newRow("can_connect as text is a failure") << QByteArray(R"({"can_connect": "yes"})") << false << false << 5 << 4;
        QTest::newRow("a failed request") << QByteArray() << true << false << 5 << 4;
    }

    void theDeviceLimitAnswerSetsTheValues() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(bool, reached);
        QFETCH(int, maxDevices);
        QFETCH(int, active);
        build(); // the check at registration leaves 5 and 4 and the flag set below
        QCOMPARE(_limitChecks, 1);
        QCOMPARE(slider().getMaxDevices(), 5);
        _limitAnswer = QByteArray(R"({"can_connect": false, "max_devices": 5, "active_devices": 4})");
        // awaitTask runs the check to completion, advancing the manual clock as needed.
        awaitTask(slider().checkDeviceLimit(), &clock());
        // Sets the flag first so that each row can show whether its answer keeps it or clears it.
        QVERIFY(slider().isDeviceLimitReachedValue());

        // An empty QByteArray in the table stands for no answer at all.
        _limitAnswer = json.isEmpty() ? std::nullopt : std::optional<QByteArray>(json);
        _limitFails = fails;
        awaitTask(slider().checkDeviceLimit(), &clock());
        QCOMPARE(slider().isDeviceLimitReached(), reached);
        QCOMPARE(slider().getMaxDevices(), maxDevices);
        QCOMPARE(slider().getActiveDeviceCount(), active);
    }

    // checks counts the registration check. A connect that falls back to Disconnected from
    // Establishing returns the knob to 0 and rechecks, giving 2. A connect that comes up does not
    // recheck, giving 1. A later disconnect rechecks, giving 2.
    void theStatusSequenceResetsTheKnobAndRechecksTheLimit_data() {
        QTest::addColumn<QList<VpnStatus>>("sequence");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("checks");
        using S = VpnStatus;
        QTest::newRow("a failed verification returns the knob to off")
            << QList<S>{S::Connecting, S::Establishing, S::Disconnected} << 0.0 << 2;
        QTest::newRow("a connection that comes up keeps it on")
            << QList<S>{S::Connecting, S::Establishing, S::Connected} << 205.0 << 1;
        QTest::newRow("a disconnect rechecks the limit")
            << QList<S>{S::Connecting, S::Establishing, S::Connected, S::Disconnecting, S::Disconnected} << 205.0 << 2;
    }

    void theStatusSequenceResetsTheKnobAndRechecksTheLimit() {
        QFETCH(QList<VpnStatus>, sequence);
        QFETCH(double, position);
        QFETCH(int, checks);
        build();
        drag(205);
        for (VpnStatus status : sequence) {
            vpn().setStatus(status);
            QVERIFY(!slider().justCompletedDrag()); // the first change clears the mark
            // wasEstablishing is true only while the status is Establishing, and false again after
            // it.
            QCOMPARE(slider().wasEstablishing(), status == VpnStatus::Establishing);
        }
        // Lets the rechecks started by the status changes finish before counting them.
        ManualClock::settle();
        QCOMPARE(slider().dragPosition(), position);
        QCOMPARE(_limitChecks, checks);
    }

    // A status change away from the held knob's rest cancels the drag. The drag position returns
    // to 0, the knob shows the middle, and no attempt follows.
    void aHeldKnobSpringsBackWhenTheStateLeavesItsRest() {
        build();
        slider().onPanStart();
        slider().onPanUpdate(180);
        vpn().setStatus(VpnStatus::Connecting); // connected from elsewhere, e.g. the tray
        QVERIFY(!slider().isDragging());
        QCOMPARE(slider().dragPosition(), 0.0);
        QCOMPARE(slider().getCurrentKnobPosition(false, VpnStatus::Connecting), 112.5);
        clock().advance(1s);
        QCOMPARE(_attempts, 0);
    }

    // A signed-in premium account may still drag with ads-based access off. Starting through
    // handlePanStart runs a second device-limit check.
    void aDragThatLosesItsPermissionSpringsBackWithoutAction() {
        AppConstants::loadFromText("ENABLE_ADS_BASED_VPN_ACCESS=false\n");
        build();
        QCOMPARE(slider().handlePanStart(VpnStatus::Disconnected), SliderAccess::Prompt::None);
        QCOMPARE(_limitChecks, 2); // registration and the drag's start
        slider().handlePanUpdate(120, VpnStatus::Disconnected);
        _account.reset(); // signed out while the knob is held
        // The first update after signing out cancels the drag, so the release has nothing to hand
        // off.
        slider().handlePanUpdate(90, VpnStatus::Disconnected);
        QVERIFY(!slider().isDragging());
        QCOMPARE(slider().dragPosition(), 0.0);
        slider().handlePanEnd(VpnStatus::Disconnected);
        clock().advance(1s);
        QCOMPARE(_attempts, 0);
    }

    // Without premium and with ads-based access off, the start is refused with Upgrade. The drag
    // never begins, so the later updates and the release move nothing.
    void aBlockedGestureNeverReachesTheMechanics() {
        AppConstants::loadFromText("ENABLE_ADS_BASED_VPN_ACCESS=false\n");
        _account = SliderAccess::Account{false, 0};
        build();
        QCOMPARE(slider().handlePanStart(VpnStatus::Disconnected), SliderAccess::Prompt::Upgrade);
        QVERIFY(!slider().isDragging());
        slider().handlePanUpdate(205, VpnStatus::Disconnected);
        slider().handlePanEnd(VpnStatus::Disconnected);
        clock().advance(1s);
        QCOMPARE(_attempts, 0);
        QCOMPARE(slider().dragPosition(), 0.0);
        QCOMPARE(slider().handleSliderTap(VpnStatus::Disconnected), SliderAccess::Prompt::Upgrade);
    }

    // The services being rebuilt (a Retry): no connection controller to find. The view's calls
    // raise nothing and move nothing.
    void aGestureWithoutAConnectionControllerDoesNothing() {
        build();
        SliderController::Hooks hooks;
        // Finding the controller fails in the same way a lookup of an unregistered service raises
        // AppError.
        hooks.vpn = []() -> VpnController * { throw AppError(QStringLiteral("VpnController not found")); };
        hooks.attemptConnection = [this] { ++_attempts; };
        hooks.deviceLimitInfo = [this] { return answer(_limitAnswer, _limitFails); };
        // Runs the frame callback at once, so the orphan has its travel without the test's _frame.
        hooks.afterNextFrame = [](std::function<void()> callback) { callback(); };
        hooks.wp = [this](double x) { return x * _scale; };
        hooks.account = [this] { return _account; };
        SliderController orphan(hooks);
        orphan.onInit();
        ManualClock::settle();
        // The handle* calls absorb the failed lookup: no prompt, no drag and no attempt.
        QCOMPARE(orphan.handlePanStart(VpnStatus::Disconnected), SliderAccess::Prompt::None);
        QVERIFY(!orphan.isDragging());
        orphan.handlePanUpdate(205, VpnStatus::Disconnected);
        orphan.handlePanEnd(VpnStatus::Disconnected);
        clock().advance(1s);
        QCOMPARE(orphan.dragPosition(), 0.0);
        QCOMPARE(_attempts, 0);
    }

    // With both switches on, the modal records the balance 49 together with 50, and the upgrade
    // callback logs its line.
    void theCoinsPromptCarriesTheBalanceAndItsCallbacks() {
        AppConstants::loadFromText("ENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_COIN_SYSTEM=true\n");
        _account = SliderAccess::Account{false, 49};
        build();
        slider().showCoinsModal();
        QCOMPARE(_world->views.coinsDialogs, (QList<std::pair<qint64, qint64>>{{49, 50}}));
        LogCapture log;
        _world->views.coinsPrompts[0].onUpgrade();
        QVERIFY(log.contains(QStringLiteral("⭐ Upgrade Premium clicked")));

        // With the coin system off, showCoinsModal shows nothing, so the dialog count stays at 1.
        AppConstants::loadFromText("ENABLE_ADS_BASED_VPN_ACCESS=true\nENABLE_COIN_SYSTEM=false\n");
        slider().showCoinsModal();
        QCOMPARE(_world->views.coinsDialogs.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSliderController)
#include "tst_slidercontroller.moc"
