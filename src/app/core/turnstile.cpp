#include "turnstile.h"

#include <QCoreApplication>
#include <QMetaObject>

Turnstile::Turn &Turnstile::Turn::operator=(Turn &&other) noexcept {
    if (this != &other) {
        release();
        _state = std::move(other._state);
    }
    return *this;
}

void Turnstile::Turn::release() {
    const std::shared_ptr<State> state = std::move(_state);
    if (!state)
        return;
    if (state->waiting.empty()) {
        state->held = false;
        return;
    }
    // Handed over as it is: the turn stays held until the next holder releases it.
    const std::coroutine_handle<> next = state->waiting.front();
    state->waiting.pop_front();
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [next] { next.resume(); }, Qt::QueuedConnection);
    else
        next.resume();
}
