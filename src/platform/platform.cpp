#include "platform.h"

#include "knownfolders.h"
#include "mainwindow.h"
#include "qprocesscommandrunner.h"

namespace {
CommandRunner *g_commands = nullptr;
KnownFolders *g_folders = nullptr;
MainWindow *g_window = nullptr;
} // namespace

namespace Platform {

CommandRunner &commands() {
    static QProcessCommandRunner real;
    return g_commands ? *g_commands : real;
}

KnownFolders &folders() {
    static KnownFolders real;
    return g_folders ? *g_folders : real;
}

MainWindow &window() {
    if (!g_window) {
        // Lives as long as the process: the window is the application.
        static QuickMainWindow *real = new QuickMainWindow;
        return *real;
    }
    return *g_window;
}

void setCommands(CommandRunner *runner) { g_commands = runner; }
void setFolders(KnownFolders *folders) { g_folders = folders; }
void setWindow(MainWindow *window) { g_window = window; }

} // namespace Platform
