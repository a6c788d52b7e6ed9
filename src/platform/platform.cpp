/*
 * Holds one override pointer per seam; each accessor returns the installed override when set, else
 * a function-local static real implementation built on its first use. Setters only store the
 * pointer, so the caller keeps an installed object alive while it is installed, and passing
 * nullptr goes back to the real one.
 */
#include "platform.h"

#include "dpapidataprotector.h"
#include "knownfolders.h"
#include "libraryloader.h"
#include "mainwindow.h"
#include "qprocesscommandrunner.h"
#include "sodiumdataprotector.h"
#include "textscalesource.h"

namespace {
CommandRunner *g_commands = nullptr;
KnownFolders *g_folders = nullptr;
LibraryLoader *g_libraries = nullptr;
DataProtector *g_protector = nullptr;
MainWindow *g_window = nullptr;
TextScaleSource *g_textScale = nullptr;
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

LibraryLoader &libraries() {
    static QLibraryLoader real;
    return g_libraries ? *g_libraries : real;
}

DataProtector &dataProtector() {
#ifdef Q_OS_WIN
    static DpapiDataProtector real;
#else
    static SodiumDataProtector real;
#endif
    return g_protector ? *g_protector : real;
}

MainWindow &window() {
    // The real window is created only when this branch first runs with no override installed, so a
    // test that installs its own window first never builds a QQuickView.
    if (!g_window) {
        // Lives as long as the process: the window is the application.
        static QuickMainWindow *real = new QuickMainWindow;
        return *real;
    }
    return *g_window;
}

TextScaleSource &textScale() {
    static SystemTextScaleSource real;
    return g_textScale ? *g_textScale : real;
}

void setCommands(CommandRunner *runner) { g_commands = runner; }
void setFolders(KnownFolders *folders) { g_folders = folders; }
void setLibraries(LibraryLoader *loader) { g_libraries = loader; }
void setDataProtector(DataProtector *protector) { g_protector = protector; }
void setWindow(MainWindow *window) { g_window = window; }
void setTextScale(TextScaleSource *source) { g_textScale = source; }

} // namespace Platform
