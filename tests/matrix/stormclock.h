#pragma once

#include "app/core/clock.h"

// The manual clock of a storm: a client killed hard runs none of its code again, so forget()
// drops every call scheduled until then (each still falls due, and does nothing), while what
// is scheduled after it (by the next run of the client) runs.
class StormClock : public ManualClock {
public:
    quint64 schedule(milliseconds delay, QObject *context, std::function<void()> callback) override {
        return ManualClock::schedule(delay, context, [this, life = _life, callback = std::move(callback)] {
            if (life == _life)
                callback();
            else
                ++_dropped;
        });
    }
    void forget() { ++_life; }
    int dropped() const { return _dropped; }

private:
    int _life = 0;
    int _dropped = 0;
};
