#pragma once

// Prepares "/profile": a factory for AuthController that builds a new one whenever it is
// looked up after the previous one was removed.
class ProfileBinding {
public:
    ProfileBinding() = delete;
    static void dependencies();
};
