/*
 * Holds the gate state in one process-wide flag that only resetForTests clears.
 */
#include "startupgate.h"

namespace {
bool g_passed = false;
}

namespace StartupGate {
bool hasPassed() { return g_passed; }
void markPassed() { g_passed = true; }
void resetForTests() { g_passed = false; }
} // namespace StartupGate
