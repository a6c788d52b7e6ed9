/*
 * Checks which end a TransferWatch reports for a network reply, with time driven by a manual
 * clock. Each test builds a ScriptedReply, starts a coroutine through watch() that awaits the
 * watcher's ended() and stores the result in ended, then emits the reply's progress signals and
 * moves time on with advance(). The tests bear out three limits: 8000 ms with no progress at all,
 * 6000 ms between upload reports, and 4000 ms for the answer once the request is sent. init
 * installs the manual clock as current and cleanup removes it, so the watcher's timers run on it
 * only during a test.
 */
#include "app/backend/transferwatch.h"
#include "support/testing.h"

#include <QNetworkReply>

namespace {
// A reply whose progress the test drives.
class ScriptedReply : public QNetworkReply {
public:
    // Opens the device read-only so the reply counts as open; readData returns -1, so no body is
    // ever read.
    ScriptedReply() { open(QIODevice::ReadOnly); }
    void abort() override {}
    // Sets the finished flag before emitting finished, so a slot that checks isFinished() on the
    // signal sees it set.
    void complete() {
        setFinished(true);
        emit finished();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

using End = TransferWatch::End;
// By the tests below: 8000 ms while nothing has moved, 6000 ms from the last upload report, and
// 4000 ms for the answer after requestSent or the last download report.
const TransferWatch::Timeouts kLimits{milliseconds(8000), milliseconds(6000), milliseconds(4000)};
} // namespace

// Which of its three time-outs ends a transfer, on the manual clock.
class TransferWatchTest : public QObject {
    Q_OBJECT

    ManualClock clock;
    // Stays empty until the watcher's coroutine resumes; the tests read it to tell whether the
    // watch has ended yet.
    std::optional<End> ended;

    // ended is reset first so a row never sees an earlier result. It lives in the test object, so
    // the reference the spawned coroutine holds stays valid while the task runs.
    void watch(ScriptedReply &reply) {
        ended.reset();
        spawn([](QNetworkReply *r, std::optional<End> &out) -> QCoro::Task<> {
            TransferWatch watcher(r, kLimits);
            out = co_await watcher.ended();
        }(&reply, ended), QStringLiteral("watch"));
    }

    // Settling after the clock moves lets due timers fire and resumed coroutines run before the
    // next check.
    void advance(qint64 ms) {
        clock.advance(milliseconds(ms));
        ManualClock::settle();
    }

private slots:
    void init() { Clock::setCurrent(&clock); }
    void cleanup() { Clock::setCurrent(nullptr); }

    void noProgressIsAConnectionTimeout() {
        ScriptedReply reply;
        watch(reply);
        // 7999 ms leaves the watch open; the next millisecond reaches the 8000 ms limit.
        advance(7999);
        QVERIFY(!ended);
        advance(1);
        QCOMPARE(ended, std::optional<End>(End::ConnectTimeout));
    }

    void stalledUploadIsASendTimeout() {
        ScriptedReply reply;
        watch(reply);
        advance(1000);
        emit reply.uploadProgress(100, 1000);
        advance(5000);
        emit reply.uploadProgress(200, 1000); // progress restarts the send limit
        // The send limit counts from the report at 6000 ms, so it runs out at 12000 ms. That is
        // well past 8000 ms, so the connection limit no longer applies once upload progress has
        // come.
        advance(5999);
        QVERIFY(!ended);
        advance(1);
        QCOMPARE(ended, std::optional<End>(End::SendTimeout));
    }

    void missingAnswerIsAReceiveTimeout() {
        ScriptedReply reply;
        watch(reply);
        emit reply.requestSent();
        advance(3000);
        // Download progress at 3000 ms restarts the receive limit, so it runs out at 7000 ms,
        // before the 8000 ms connection limit would.
        emit reply.downloadProgress(10, 100);
        advance(3999);
        QVERIFY(!ended);
        advance(1);
        QCOMPARE(ended, std::optional<End>(End::ReceiveTimeout));
    }

    void finishedReplyEndsTheWatchAndItsTimers() {
        ScriptedReply reply;
        watch(reply);
        emit reply.requestSent();
        reply.complete();
        ManualClock::settle();
        QCOMPARE(ended, std::optional<End>(End::Finished));
        // No pending timers are left on the clock: finishing stops the watcher's time-outs as well
        // as ending the watch.
        QCOMPARE(clock.pendingCount(), 0);
    }

    void deletedReplyEndsTheWatch() {
        auto *reply = new ScriptedReply;
        watch(*reply);
        delete reply;
        ManualClock::settle();
        QCOMPARE(ended, std::optional<End>(End::Gone));
    }

    // Its owner closing (the client's end, a restart) deletes the reply after the transfer
    // ended but before the awaiting code resumes: that code must not touch it.
    void replyDeletedBeforeTheResumeReadsAsGone() {
        auto *reply = new ScriptedReply;
        watch(*reply);
        // The reply finishes and is deleted before anything settles, so the awaiting code resumes
        // after the deletion and must report Gone, not Finished.
        reply->complete();
        delete reply;
        ManualClock::settle();
        QCOMPARE(ended, std::optional<End>(End::Gone));
    }
};

QTEST_GUILESS_MAIN(TransferWatchTest)
#include "tst_transferwatch.moc"
