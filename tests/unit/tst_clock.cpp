/*
 * Checks the clock layer on virtual time: a ManualClock is made current before each test, so
 * sleeps, scheduled callbacks and Timer all wait on it and run only when the test calls advance().
 * The tests cover wake-up timing, the order of callbacks due within one advance, cancellation by
 * id and by a destroyed context object, and periodic, restarted, single-shot and destroyed timers.
 * spawn() is checked for logging failures and for calling its end callback only while its context
 * lives. One test sets the current clock to null so that the real system clock runs and honours
 * cancel and context in the same way.
 */
#include "app/core/logger.h"
#include "support/testing.h"

#include <QPointer>

class ClockTest : public QObject {
    Q_OBJECT
    ManualClock *clock = nullptr;

private slots:
    void init() {
        // Each test gets a fresh clock, and it is made current before the test body runs, so
        // nothing is left over from earlier tests.
        clock = new ManualClock;
        Clock::setCurrent(clock);
    }
    void cleanup() {
        delete clock; // also restores the system clock
        clock = nullptr;
    }

    void sleepResumesOnlyWhenAdvancedPastTheDelay() {
        // The flag is passed by reference into the coroutine, so it can be read from outside while
        // the sleeper is suspended.
        bool woke = false;
        spawn([](bool &flag) -> QCoro::Task<> {
            co_await Clock::current().sleep(milliseconds(30000));
            flag = true;
        }(woke), QStringLiteral("sleeper"));
        // One millisecond short of the 30000 ms delay, so the sleeper must not resume yet.
        clock->advance(milliseconds(29999));
        QVERIFY(!woke);
        clock->advance(milliseconds(1));
        QVERIFY(woke);
        // The clock records each delay it is asked for, so exactly one 30000 ms request shows that
        // the sleep was registered once and not again on the partial advance.
        QCOMPARE(clock->requestedDelays(), std::vector<qint64>{30000});
    }

    void nowFollowsVirtualTime() {
        const QDateTime start = clock->now();
        clock->advance(milliseconds(90000));
        // Virtual time moves only by advance, so the start and end times differ by exactly the
        // 90000 ms advanced.
        QCOMPARE(start.msecsTo(clock->now()), 90000);
    }

    // Callbacks due at the same time run in the order they were scheduled, and one added during
    // the advance joins the same advance if it falls due before the advance ends.
    void callbacksRunInTimeOrderAndThoseScheduledMeanwhileToo() {
        QStringList order;
        clock->schedule(milliseconds(300), nullptr, [&] { order << "300"; });
        clock->schedule(milliseconds(100), nullptr, [&] {
            order << "100";
            // Due within the same advance: runs in it, at virtual time 150.
            clock->schedule(milliseconds(50), nullptr, [&] { order << QString::number(clock->elapsedMs()); });
        });
        // This one is also due at 100 ms but was scheduled after the first, so it runs second,
        // before the nested one due at 100 + 50 = 150 ms.
        clock->schedule(milliseconds(100), nullptr, [&] { order << "100 second"; });
        clock->advance(milliseconds(1000));
        QCOMPARE(order, (QStringList{"100", "100 second", "150", "300"}));
        // Elapsed time ends at the full advance of 1000 ms, not at the 300 ms of the last
        // callback.
        QCOMPARE(clock->elapsedMs(), 1000);
    }

    void cancelledOrOrphanedCallbacksNeverRun() {
        int runs = 0;
        // schedule returns an id, which is what cancel takes.
        const quint64 id = clock->schedule(milliseconds(10), nullptr, [&] { ++runs; });
        auto *context = new QObject;
        clock->schedule(milliseconds(10), context, [&] { ++runs; });
        clock->cancel(id);
        // Destroying the context object orphans its callback, which then counts as if it had been
        // cancelled.
        delete context;
        clock->advance(milliseconds(100));
        QCOMPARE(runs, 0);
        // Once the advance is over, neither callback is left pending.
        QCOMPARE(clock->pendingCount(), 0);
    }

    void periodicTimerFiresEveryIntervalUntilStopped() {
        Timer timer;
        int ticks = 0;
        connect(&timer, &Timer::timeout, [&] {
            if (++ticks == 3)
                timer.stop(); // stopping from its own timeout ends it
        });
        timer.start(milliseconds(30000));
        QVERIFY(timer.isActive());
        // Only the tick at 30000 ms fits in 59999 ms; the second tick is due at 60000 ms.
        clock->advance(milliseconds(59999));
        QCOMPARE(ticks, 1);
        clock->advance(milliseconds(10 * 30000));
        // Ten more intervals would give ten more ticks, but the stop on the third tick, at 90000
        // ms, holds the count at 3.
        QCOMPARE(ticks, 3);
        QVERIFY(!timer.isActive());
    }

    void restartingATimerStartsItsIntervalAgain() {
        Timer timer;
        int ticks = 0;
        connect(&timer, &Timer::timeout, [&] { ++ticks; });
        timer.start(milliseconds(1000));
        clock->advance(milliseconds(900));
        // Restarting at 900 ms moves the next tick from 1000 ms to 1900 ms.
        timer.start(milliseconds(1000));
        clock->advance(milliseconds(900));
        // At 1800 ms, the first start's tick at 1000 ms has been dropped and the new one is not
        // yet due.
        QCOMPARE(ticks, 0);
        clock->advance(milliseconds(100));
        QCOMPARE(ticks, 1);
        // The single pending entry is the next periodic tick, due at 2900 ms, and no stale entry
        // from the first start is left.
        QCOMPARE(clock->pendingCount(), 1);
    }

    void singleShotTimerFiresOnce() {
        Timer timer;
        timer.setSingleShot(true);
        int ticks = 0;
        connect(&timer, &Timer::timeout, [&] { ++ticks; });
        timer.start(milliseconds(500));
        // A 5000 ms advance covers ten 500 ms intervals, yet a single-shot timer ticks just once.
        clock->advance(milliseconds(5000));
        QCOMPARE(ticks, 1);
        QVERIFY(!timer.isActive());
    }

    void destroyedTimerLeavesNothingScheduled() {
        int ticks = 0;
        {
            Timer timer;
            connect(&timer, &Timer::timeout, [&] { ++ticks; });
            timer.start(milliseconds(10));
        }
        // The timer's destruction has removed its entry before any time has passed.
        QCOMPARE(clock->pendingCount(), 0);
        clock->advance(milliseconds(100));
        QCOMPARE(ticks, 0);
    }

    void aTimerMayOutliveTheClockItRanOn() {
        auto timer = std::make_unique<Timer>();
        timer->start(milliseconds(10));
        // The clock is destroyed while the timer is still active; setting the member to null
        // leaves cleanup a harmless delete of null.
        delete clock;
        clock = nullptr;
        timer.reset(); // nothing left to cancel: no use of the destroyed clock
    }

    void timerDeletedFromItsOwnTimeoutIsSafe() {
        // The QPointer becomes null when the timer is deleted, so the test can see that the
        // deletion took place without touching freed memory.
        QPointer<Timer> timer = new Timer;
        connect(timer.data(), &Timer::timeout, [&] { delete timer.data(); });
        timer->start(milliseconds(10));
        clock->advance(milliseconds(100));
        QVERIFY(timer.isNull());
        // A timer deleted inside its own timeout leaves no periodic tick scheduled.
        QCOMPARE(clock->pendingCount(), 0);
    }

    void systemClockHonoursCancelAndContext() {
        // Null makes the real system clock current, so the delays below pass in wall time.
        Clock::setCurrent(nullptr);
        QStringList ran;
        auto *context = new QObject;
        const quint64 cancelled = Clock::current().schedule(milliseconds(5), nullptr, [&] { ran << "cancelled"; });
        Clock::current().schedule(milliseconds(5), context, [&] { ran << "orphaned"; });
        Clock::current().schedule(milliseconds(5), nullptr, [&] { ran << "due"; });
        Clock::current().cancel(cancelled);
        delete context;
        // Waits in real time, up to kHangLimitMs, for the one callback that was neither cancelled
        // nor orphaned.
        QTRY_COMPARE_WITH_TIMEOUT(ran, QStringList{"due"}, kHangLimitMs);
        // A further 20 ms, past the 5 ms delay, gives the cancelled and orphaned callbacks time to
        // run if they were going to; the list must still hold only "due".
        QTest::qWait(20);
        QCOMPARE(ran, QStringList{"due"});
    }

    // Rows cover an AppError thrown after a sleep, an AppError thrown before the first suspension,
    // and a non-AppError value thrown after a sleep.
    void spawnCatchesAndLogsFailures_data() {
        QTest::addColumn<bool>("beforeFirstWait");
        QTest::addColumn<bool>("appError");
        QTest::newRow("AppError after a wait") << false << true;
        QTest::newRow("AppError at once") << true << true;
        QTest::newRow("other exception") << false << false;
    }
    void spawnCatchesAndLogsFailures() {
        QFETCH(bool, beforeFirstWait);
        QFETCH(bool, appError);
        LogCapture log;
        // When beforeFirstWait is true the coroutine throws straight away, inside spawn; otherwise
        // it throws once the 1000 ms sleep ends.
        spawn([](bool atOnce, bool app) -> QCoro::Task<> {
            if (!atOnce)
                co_await Clock::current().sleep(milliseconds(1000));
            if (app)
                throw AppError(QStringLiteral("boom"));
            throw 42;
        }(beforeFirstWait, appError), QStringLiteral("[TEST] background work"));
        // The advance resumes the sleeping rows; the row that threw at once has already failed
        // before this line.
        clock->advance(milliseconds(1000));
        QCOMPARE(log.lines().size(), 1);
        // AppError text appears after "Exception: ", while any other thrown value is logged as
        // "unknown error"; either way exactly one line is written.
        QCOMPARE(log.lines().first(), appError ? QStringLiteral("❌ [TEST] background work failed: Exception: boom")
                                                : QStringLiteral("❌ [TEST] background work failed: unknown error"));
    }

    void spawnTellsItsEndOnlyWhileItsContextLives_data() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("contextGone");
        QTest::newRow("ends") << false << false;
        QTest::newRow("fails") << true << false;
        QTest::newRow("context gone first") << false << true;
    }
    void spawnTellsItsEndOnlyWhileItsContextLives() {
        QFETCH(bool, fails);
        QFETCH(bool, contextGone);
        LogCapture log;
        auto context = std::make_unique<QObject>();
        int ends = 0;
        // spawn takes a context object and an end callback, which runs when the task ends, whether
        // it succeeded or failed.
        spawn([](bool failing) -> QCoro::Task<> {
            co_await Clock::current().sleep(milliseconds(1000));
            if (failing)
                throw AppError(QStringLiteral("boom"));
        }(fails), QStringLiteral("[TEST] view work"), context.get(), [&ends] { ++ends; });
        // At 999 ms the sleep has not ended, so the task has not ended either.
        clock->advance(milliseconds(999));
        QCOMPARE(ends, 0);
        if (contextGone)
            context.reset();
        clock->advance(milliseconds(1));
        // With the context destroyed before the task ends, the end callback is skipped.
        QCOMPARE(ends, contextGone ? 0 : 1);
        // The failure is logged only in the failing row, and whether the context is still alive
        // does not affect that.
        QCOMPARE(log.contains(QStringLiteral("❌ [TEST] view work failed: Exception: boom")), fails);
    }
};

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication event loop, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
