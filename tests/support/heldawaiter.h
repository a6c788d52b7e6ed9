#pragma once
#include <coroutine>
#include <vector>

// An awaitable that parks the awaiting coroutine in a list until its owner resumes it: a
// command a test holds answers only when released.
struct HeldAwaiter {
    std::vector<std::coroutine_handle<>> &held;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { held.push_back(handle); }
    void await_resume() const noexcept {}
};
