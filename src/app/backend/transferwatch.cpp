#include "transferwatch.h"

#include "app/core/clock.h"

#include <QCoreApplication>
#include <QNetworkReply>

TransferWatch::TransferWatch(QNetworkReply *reply, Timeouts timeouts) : _reply(reply), _timeouts(timeouts) {}

TransferWatch::~TransferWatch() {
    if (_timer && Clock::isAlive(_clock))
        _clock->cancel(_timer);
}

bool TransferWatch::ready() {
    if (!_reply)
        _end = End::Gone;
    return !_reply || _reply->isFinished();
}

void TransferWatch::start(std::coroutine_handle<> handle) {
    _handle = handle;
    QNetworkReply *reply = _reply.data();
    connect(reply, &QNetworkReply::finished, this, [this] { finish(End::Finished); });
    connect(reply, &QObject::destroyed, this, [this] { finish(End::Gone); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0)
            enter(Phase::Send);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] { enter(Phase::Receive); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { enter(Phase::Receive); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { enter(Phase::Receive); });
    arm(Phase::Connect);
}

void TransferWatch::enter(Phase phase) {
    if (_done || phase < _phase)
        return;
    // Progress within the send or receive phase restarts its inactivity time-out.
    _phase = phase;
    arm(phase);
}

void TransferWatch::arm(Phase phase) {
    // The clock the timer was set on may be gone (a test's clock) when a transfer outlives it.
    if (_timer && Clock::isAlive(_clock))
        _clock->cancel(_timer);
    _clock = &Clock::current();
    std::chrono::milliseconds delay = _timeouts.connect;
    End end = End::ConnectTimeout;
    if (phase == Phase::Send) {
        delay = _timeouts.send;
        end = End::SendTimeout;
    } else if (phase == Phase::Receive) {
        delay = _timeouts.receive;
        end = End::ReceiveTimeout;
    }
    _timer = _clock->schedule(delay, this, [this, end] {
        _timer = 0;
        finish(end);
    });
}

void TransferWatch::finish(End end) {
    if (_done)
        return;
    _done = true;
    _end = end;
    if (_timer) {
        if (Clock::isAlive(_clock))
            _clock->cancel(_timer);
        _timer = 0;
    }
    if (_reply)
        disconnect(_reply, nullptr, this, nullptr);
    // Resume from the event loop, not from inside the reply's signal or the clock's callback:
    // the awaiting coroutine may delete the reply or this watch.
    std::coroutine_handle<> handle = _handle;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}
