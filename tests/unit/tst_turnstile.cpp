// Work that takes its turn runs one at a time, in the order it asked, and a holder whose
// owner is gone still passes the turn on.
#include <QObject>
#include <QTest>
#include <QCoro/QCoroTask>

#include "app/core/turnstile.h"

#include <memory>

namespace {

// A step that waits until the test lets it go on. Held by reference: the awaiter may be copied.
struct Gate {
    std::coroutine_handle<> waiter;
    void open() { std::exchange(waiter, {}).resume(); }
};
struct GateAwaiter {
    Gate &gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate.waiter = handle; }
    void await_resume() const noexcept {}
};

QCoro::Task<> inTurn(Turnstile &turns, QStringList &log, QString name, Gate *gate) {
    Turnstile::Turn turn = co_await turns.take();
    log << name + QStringLiteral(" starts");
    if (gate)
        co_await GateAwaiter{*gate};
    log << name + QStringLiteral(" ends");
}

} // namespace

class TestTurnstile : public QObject {
    Q_OBJECT

private slots:
    void oneAtATimeInTheOrderAsked() {
        Turnstile turns;
        QStringList log;
        Gate first, second;
        auto a = inTurn(turns, log, "a", &first);
        auto b = inTurn(turns, log, "b", &second);
        auto c = inTurn(turns, log, "c", nullptr);
        QCOMPARE(log, QStringList{"a starts"});
        QVERIFY(turns.busy());
        first.open();
        // The next holder resumes from the event loop, not inside the one that released.
        QCOMPARE(log, (QStringList{"a starts", "a ends"}));
        QTRY_COMPARE(log.size(), 3);
        second.open();
        QTRY_COMPARE(log, (QStringList{"a starts", "a ends", "b starts", "b ends", "c starts", "c ends"}));
        QVERIFY(!turns.busy());
    }

    void waitersGoOnWhenTheOwnerIsGone() {
        auto turns = std::make_unique<Turnstile>();
        QStringList log;
        Gate gate;
        auto a = inTurn(*turns, log, "a", &gate);
        auto b = inTurn(*turns, log, "b", nullptr);
        turns.reset();
        gate.open();
        QTRY_COMPARE(log, (QStringList{"a starts", "a ends", "b starts", "b ends"}));
    }
};

QTEST_GUILESS_MAIN(TestTurnstile)
#include "tst_turnstile.moc"
