/*
 * Tests the pure SliderAccess rules, one table row per situation. A Situation holds the VPN
 * status, an optional account with its premium flag and coin balance, the device-limit flag, and
 * the ads-based-access and coin-system switches. Each row checks whether the knob may be dragged,
 * which prompt a refused drag opens, and which prompt a tap opens. Being signed out is modelled by
 * leaving the account empty.
 */
#include "app/connection/slideraccess.h"

#include <QtTest>

using SliderAccess::Prompt;

// Registers Prompt as a metatype so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Prompt)

class TestSliderAccess : public QObject {
    Q_OBJECT

private slots:
    // Signed out with the limit flag set gives DeviceLimit for a drag but Login for a tap, so the
    // two functions check in a different order. Without a plan and with ads on, 49 coins block the
    // drag with a Coins prompt only while the coin system is on, and 50 coins allow it. Premium
    // while connected allows a drag even at the limit, but no plan with ads off while connected is
    // refused, prompting only when the limit is set. A status in transition gives no drag and no
    // prompt in any row.
    void oneGestureLeadsToOnePromptOrNothing_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<int>("coins");
        QTest::addColumn<bool>("ads");
        QTest::addColumn<bool>("coinSystem");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<VpnStatus>("status");
        QTest::addColumn<bool>("canDrag");
        QTest::addColumn<Prompt>("onDrag"); // what a drag that is not allowed opens
        QTest::addColumn<Prompt>("onTap");  // what a tap on a knob that may not be dragged opens
        using S = VpnStatus;
        using P = Prompt;
        //                                                   signed premium coins ads  coinSys limit  status          drag   drag prompt    tap prompt
        QTest::newRow("signed out, off")                  << false << false << 0  << true << true << false << S::Disconnected << false << P::Login << P::Login;
        QTest::newRow("signed out, limit flag left")      << false << false << 0  << true << true << true  << S::Disconnected << false << P::DeviceLimit << P::Login;
        QTest::newRow("member, off")                      << true << true << 0    << false << false << false << S::Disconnected << true << P::None << P::None;
        QTest::newRow("member, off, limit reached")       << true << true << 0    << false << false << true  << S::Disconnected << false << P::DeviceLimit << P::DeviceLimit;
        QTest::newRow("member, on, limit reached")        << true << true << 0    << false << false << true  << S::Connected << true << P::None << P::None;
        QTest::newRow("no plan, ads on, 49, coins on")    << true << false << 49  << true << true << false << S::Disconnected << false << P::Coins << P::Coins;
        QTest::newRow("no plan, ads on, 49, coins off")   << true << false << 49  << true << false << false << S::Disconnected << false << P::None << P::None;
        QTest::newRow("no plan, ads on, 50")              << true << false << 50  << true << true << false << S::Disconnected << true << P::None << P::None;
        QTest::newRow("no plan, ads on, 50, limit")       << true << false << 50  << true << true << true  << S::Disconnected << false << P::DeviceLimit << P::DeviceLimit;
        QTest::newRow("no plan, ads on, 0, on")           << true << false << 0   << true << true << false << S::Connected << true << P::None << P::None;
        QTest::newRow("no plan, ads off, off")            << true << false << 500 << false << true << false << S::Disconnected << false << P::Upgrade << P::Upgrade;
        QTest::newRow("no plan, ads off, on")             << true << false << 500 << false << true << false << S::Connected << false << P::None << P::None;
        QTest::newRow("no plan, ads off, on, limit")      << true << false << 500 << false << true << true  << S::Connected << false << P::DeviceLimit << P::DeviceLimit;
        QTest::newRow("member, connecting")               << true << true << 0    << false << false << false << S::Connecting << false << P::None << P::None;
        QTest::newRow("signed out, establishing")         << false << false << 0  << true << true << false << S::Establishing << false << P::None << P::None;
        QTest::newRow("no plan, ads off, disconnecting")  << true << false << 0   << false << true << false << S::Disconnecting << false << P::None << P::None;
    }

    void oneGestureLeadsToOnePromptOrNothing() {
        QFETCH(bool, signedIn);
        QFETCH(bool, premium);
        QFETCH(int, coins);
        QFETCH(bool, ads);
        QFETCH(bool, coinSystem);
        QFETCH(bool, limit);
        QFETCH(VpnStatus, status);
        QFETCH(bool, canDrag);
        QFETCH(Prompt, onDrag);
        QFETCH(Prompt, onTap);
        SliderAccess::Situation s;
        s.status = status;
        if (signedIn)
            s.account = SliderAccess::Account{premium, coins};
        s.isDeviceLimitReached = limit;
        s.adsBasedVpnAccess = ads;
        s.coinSystem = coinSystem;
        QCOMPARE(SliderAccess::canInitiateDrag(s), canDrag);
        // In a transitional state the knob has no drag handlers, so only a tap can ask.
        const bool resting = status == VpnStatus::Connected || status == VpnStatus::Disconnected;
        // The drag prompt is asked only when a drag is refused at a rest state, the only case
        // where a drag can reach that function.
        if (!canDrag && resting)
            QCOMPARE(SliderAccess::restrictedUserPrompt(s), onDrag);
        QCOMPARE(SliderAccess::tapPrompt(s), onTap);
    }
};

// Runs under a QCoreApplication, so no window is needed.
QTEST_GUILESS_MAIN(TestSliderAccess)
#include "tst_slideraccess.moc"
