#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>

class Clock;
class QNetworkReply;

// Awaits one QNetworkReply with three time-outs of its own on the Clock (QNetworkRequest
// has a single inactivity time-out): connect, from the start until the request begins to go
// out; send, between upload progress steps until the request is out; receive, between
// download steps until the answer is complete. co_await gives how the transfer ended.
class TransferWatch : public QObject {
public:
    enum class End { Finished, ConnectTimeout, SendTimeout, ReceiveTimeout, Gone };
    struct Timeouts {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds send;
        std::chrono::milliseconds receive;
    };

    TransferWatch(QNetworkReply *reply, Timeouts timeouts);
    ~TransferWatch() override;

    // co_await watch.ended() resumes once the transfer ends.
    struct Awaiter {
        TransferWatch *watch;
        bool await_ready() noexcept { return watch->ready(); }
        void await_suspend(std::coroutine_handle<> handle) { watch->start(handle); }
        // A reply deleted after its end but before the resume is gone all the same.
        End await_resume() const noexcept { return watch->_reply ? watch->_end : End::Gone; }
    };
    Awaiter ended() { return Awaiter{this}; }

private:
    enum class Phase { Connect, Send, Receive };

    bool ready();
    void start(std::coroutine_handle<> handle);

    void enter(Phase phase);
    void arm(Phase phase);
    void finish(End end);

    QPointer<QNetworkReply> _reply;
    Timeouts _timeouts;
    std::coroutine_handle<> _handle;
    Phase _phase = Phase::Connect;
    Clock *_clock = nullptr;
    quint64 _timer = 0;
    bool _done = false;
    End _end = End::Finished;
};
