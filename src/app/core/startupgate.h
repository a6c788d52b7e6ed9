#pragma once

// Whether the start-up gate (the version check, then the disclosure) has let the user through
// in this run. Until it has, nothing may connect: a blocked build or a user who has not
// accepted the disclosure gets no tunnel from anywhere, the tray included.
namespace StartupGate {
bool hasPassed();
// The gate leads to the home screen.
void markPassed();
void resetForTests();
} // namespace StartupGate
