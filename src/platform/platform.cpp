#include "platform.h"

#include "knownfolders.h"
#include "libraryloader.h"
#include "qprocesscommandrunner.h"

namespace {
CommandRunner *g_commands = nullptr;
KnownFolders *g_folders = nullptr;
LibraryLoader *g_libraries = nullptr;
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

void setCommands(CommandRunner *runner) { g_commands = runner; }
void setFolders(KnownFolders *folders) { g_folders = folders; }
void setLibraries(LibraryLoader *loader) { g_libraries = loader; }

} // namespace Platform
