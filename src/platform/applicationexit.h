#pragma once

// Ending the program on the user's request: first asking the application to close, then,
// if it is still running, ending the process with an exit code.
class ApplicationExit {
public:
    virtual ~ApplicationExit() = default;
    // Asks the event loop to end; main then returns 0.
    virtual void closeApplication();
    // Ends the process at once with the code.
    virtual void exitProcess(int code);
};

namespace Platform {
ApplicationExit &applicationExit();
void setApplicationExit(ApplicationExit *exit); // nullptr restores the real one
} // namespace Platform
