#pragma once

// Counts something for as long as a scope lives. In a coroutine the scope is the frame, so
// the count is released also when the coroutine is destroyed mid-way.
class ScopedCount {
public:
    explicit ScopedCount(int &counter) : _counter(counter) { ++_counter; }
    ~ScopedCount() { --_counter; }
    ScopedCount(const ScopedCount &) = delete;
    ScopedCount &operator=(const ScopedCount &) = delete;

private:
    int &_counter;
};
