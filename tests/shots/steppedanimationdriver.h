#pragma once

#include <QAnimationDriver>

// Drives every Qt Quick animation on a virtual time that only step() moves: a scene is
// taken at the same moment of each animation on every run, perpetual ones included.
// Needs the basic render loop (the threaded one runs animators on its own driver).
class SteppedAnimationDriver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return _elapsed; }

    void step(int ms) {
        _elapsed += ms;
        advance();
    }

private:
    qint64 _elapsed = 0;
};
