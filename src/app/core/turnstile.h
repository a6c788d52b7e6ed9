#pragma once

#include <coroutine>
#include <deque>
#include <memory>

// One holder at a time, served in the order they asked: work that must not interleave with
// other work of its kind (changes to the machine and their restores) takes its turn here.
//
//     Turnstile::Turn turn = co_await _turns.take();
//
// The turn passes on when the Turn is destroyed or released. The next holder resumes from the
// event loop, never inside the releasing coroutine. The queue outlives the Turnstile: a
// holder whose owner went still passes its turn on, so every waiter is resumed once.
class Turnstile {
    struct State {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    class Turn {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept = default;
        Turn &operator=(Turn &&other) noexcept;
        ~Turn() { release(); }
        void release();
        bool held() const { return _state != nullptr; }

    private:
        friend class Turnstile;
        explicit Turn(std::shared_ptr<State> state) : _state(std::move(state)) {}
        std::shared_ptr<State> _state;
    };

    Turnstile() : _state(std::make_shared<State>()) {}

    auto take() {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept {
                if (state->held)
                    return false;
                state->held = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> waiter) { state->waiting.push_back(waiter); }
            Turn await_resume() { return Turn(std::move(state)); }
        };
        return Awaiter{_state};
    }

    // Held, or waited for.
    bool busy() const { return _state->held; }

private:
    std::shared_ptr<State> _state;
};
