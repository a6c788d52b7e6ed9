#pragma once

// Prepares "/auth": a factory for AuthController, built at its first look-up, in case
// start-up did not register one.
class AuthBinding {
public:
    AuthBinding() = delete;
    static void dependencies();
};
