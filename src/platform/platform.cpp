#include "platform.h"

#include "knownfolders.h"
#include "qprocesscommandrunner.h"

namespace {
CommandRunner *g_commands = nullptr;
KnownFolders *g_folders = nullptr;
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

void setCommands(CommandRunner *runner) { g_commands = runner; }
void setFolders(KnownFolders *folders) { g_folders = folders; }

} // namespace Platform
