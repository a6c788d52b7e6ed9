/*
 * Checks KillSwitchSetting::decide, which maps a VPN status and a requested on/off state to an
 * Outcome. decide_data lists each case as one row, and decide fetches that row and compares the
 * result. In the listed rows, only Connected with on gives Enable, and the other statuses with on
 * give VpnRequired. Off gives Disable in every status listed.
 */
#include "support/testing.h"

#include "app/connection/killswitchsetting.h"

using Outcome = KillSwitchSetting::Outcome;
// Registering Outcome as a metatype lets addColumn and QFETCH carry it as a column type.
Q_DECLARE_METATYPE(Outcome)

class KillSwitchSettingTest : public QObject {
    Q_OBJECT
private slots:
    // Switching on needs a connection; switching off is always taken.
    void decide_data() {
        QTest::addColumn<VpnStatus>("status");
        QTest::addColumn<bool>("on");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("on, disconnected") << VpnStatus::Disconnected << true << Outcome::VpnRequired;
        QTest::newRow("on, connecting") << VpnStatus::Connecting << true << Outcome::VpnRequired;
        QTest::newRow("on, establishing") << VpnStatus::Establishing << true << Outcome::VpnRequired;
        QTest::newRow("on, connected") << VpnStatus::Connected << true << Outcome::Enable;
        QTest::newRow("off, disconnected") << VpnStatus::Disconnected << false << Outcome::Disable;
        QTest::newRow("off, establishing") << VpnStatus::Establishing << false << Outcome::Disable;
        QTest::newRow("off, connected") << VpnStatus::Connected << false << Outcome::Disable;
    }
    void decide() {
        QFETCH(VpnStatus, status);
        QFETCH(bool, on);
        QFETCH(Outcome, outcome);
        QCOMPARE(KillSwitchSetting::decide(status, on), outcome);
    }
};

// The GUI-less main suffices here because decide is only called and nothing is laid out.
QTEST_GUILESS_MAIN(KillSwitchSettingTest)
#include "tst_killswitchsetting.moc"
