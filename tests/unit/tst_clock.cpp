#include "support/testing.h"

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void sleepResumesOnlyWhenAdvancedPastTheDelay() {
        ManualClock clock;
        Clock::setCurrent(&clock);
        bool woke = false;
        spawn([](bool &flag) -> QCoro::Task<> {
            co_await Clock::current().sleep(milliseconds(30000));
            flag = true;
        }(woke), QStringLiteral("sleeper"));
        clock.advance(milliseconds(29999));
        QVERIFY(!woke);
        clock.advance(milliseconds(1));
        QVERIFY(woke);
        QCOMPARE(clock.requestedDelays(), std::vector<qint64>{30000});
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
