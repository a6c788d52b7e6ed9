#pragma once

#include "app/core/appviews.h"

#include <QObject>
#include <QVariantMap>
#include <deque>

class Clock;

// The notices of the whole window: one on display at a time, the others waiting in the order
// they came. A notice closes when its time (on the Clock seam) is up, when it is closed
// (go-back step, swipe) or when its action runs; the next waiting one then shows.
class NoticeQueue : public QObject {
    Q_OBJECT
public:
    explicit NoticeQueue(QObject *parent = nullptr) : QObject(parent) {}
    ~NoticeQueue() override;

    void show(const Notice &notice);
    // Closes the notice on display, if any.
    void closeCurrent();
    // Closes the notice on display and runs its action.
    void runCurrentAction();
    // Drops every notice, shown or waiting.
    void clear();

    // A notice on display or waiting to be displayed.
    bool isShowing() const { return _current.has_value() || !_waiting.empty(); }
    int waitingCount() const { return int(_waiting.size()); }
    // The notice on display as the host draws it; empty when none.
    QVariantMap currentView() const;

signals:
    void changed();

private:
    struct Entry {
        int id = 0;
        Notice notice;
    };
    void showNext();
    void cancelTimer();

    std::optional<Entry> _current;
    std::deque<Entry> _waiting;
    Clock *_timerClock = nullptr;
    quint64 _timer = 0;
    int _nextId = 1;
};
