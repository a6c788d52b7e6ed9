/*
 * Ends the program either by asking the event loop to stop or by ending the process at once;
 * Platform::applicationExit returns an installed replacement, else a real default.
 */
#include "applicationexit.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {
ApplicationExit *g_exit = nullptr;
}

void ApplicationExit::closeApplication() { QCoreApplication::exit(0); }

void ApplicationExit::exitProcess(int code) {
    // std::_Exit skips the normal stdio flushing, so buffered output is flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

namespace Platform {
ApplicationExit &applicationExit() {
    static ApplicationExit real;
    return g_exit ? *g_exit : real;
}

void setApplicationExit(ApplicationExit *exit) { g_exit = exit; }
} // namespace Platform
