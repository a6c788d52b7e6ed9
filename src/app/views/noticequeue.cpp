/*
 * Shows notices one at a time. show() appends to the waiting queue and starts the queue at once
 * when nothing is on display; showNext() moves the front entry into current and schedules its end
 * on the current Clock. Each entry carries its own id, so a timer that fires after its notice was
 * already replaced does nothing. Every change to what is shown or waiting emits changed().
 */
#include "noticequeue.h"

#include "app/core/clock.h"

NoticeQueue::~NoticeQueue() { cancelTimer(); }

void NoticeQueue::show(const Notice &notice) {
    // Ids start at 1 and grow by one per notice, so an earlier notice's timer does not match a
    // later entry.
    _waiting.push_back(Entry{_nextId++, notice});
    if (!_current)
        showNext();
    else
        emit changed();
}

void NoticeQueue::showNext() {
    cancelTimer();
    _current.reset();
    if (!_waiting.empty()) {
        _current = std::move(_waiting.front());
        _waiting.pop_front();
        const int id = _current->id;
        // The clock that scheduled the timer is kept, so cancelTimer() cancels on that clock and
        // skips it once Clock::isAlive reports it gone.
        _timerClock = &Clock::current();
        // A negative duration is clamped, e.g. durationMs -500 schedules 0 ms.
        _timer = _timerClock->schedule(milliseconds(std::max(0, _current->notice.durationMs)), this, [this, id] {
            _timer = 0;
            if (_current && _current->id == id)
                showNext();
        });
    }
    emit changed();
}

void NoticeQueue::cancelTimer() {
    if (_timer && Clock::isAlive(_timerClock))
        _timerClock->cancel(_timer);
    _timer = 0;
}

void NoticeQueue::closeCurrent() {
    if (_current)
        showNext();
}

void NoticeQueue::runCurrentAction() {
    if (!_current)
        return;
    // Copied first because showNext() resets _current; running the action afterwards means a
    // notice it shows joins the queue as it stands then.
    const std::optional<Notice::Action> action = _current->notice.action;
    showNext();
    if (action && action->run)
        action->run();
}

void NoticeQueue::clear() {
    cancelTimer();
    _waiting.clear();
    _current.reset();
    emit changed();
}

QVariantMap NoticeQueue::currentView() const {
    if (!_current)
        return {};
    const Notice &notice = _current->notice;
    auto orNone = [](const std::optional<double> &value) { return value ? QVariant(*value) : QVariant(); };
    return {
        {QStringLiteral("id"), _current->id},
        {QStringLiteral("title"), notice.title},
        {QStringLiteral("text"), notice.text},
        {QStringLiteral("top"), notice.place == Notice::Place::Top},
        {QStringLiteral("background"), notice.background.isValid() ? notice.background : QColor(0x30, 0x30, 0x30, 235)},
        {QStringLiteral("textColor"), notice.textColor},
        {QStringLiteral("durationMs"), notice.durationMs},
        {QStringLiteral("cornerRadiusWp"), orNone(notice.cornerRadiusWp)},
        {QStringLiteral("marginWp"), orNone(notice.marginWp)},
        {QStringLiteral("marginPx"), orNone(notice.marginPx)},
        {QStringLiteral("iconCodePoint"), notice.iconCodePoint},
        {QStringLiteral("iconColor"), notice.iconColor},
        {QStringLiteral("iconSizeWp"), orNone(notice.iconSizeWp)},
        {QStringLiteral("dismissible"), notice.dismissible},
        {QStringLiteral("actionLabel"), notice.action ? notice.action->label : QString()},
    };
}
