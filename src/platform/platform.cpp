#include "platform.h"

#include "knownfolders.h"
#include "dpapidataprotector.h"
#include "sodiumdataprotector.h"
#include "qprocesscommandrunner.h"

namespace {
CommandRunner *g_commands = nullptr;
KnownFolders *g_folders = nullptr;
DataProtector *g_protector = nullptr;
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

DataProtector &dataProtector() {
#ifdef Q_OS_WIN
    static DpapiDataProtector real;
#else
    static SodiumDataProtector real;
#endif
    return g_protector ? *g_protector : real;
}

void setCommands(CommandRunner *runner) { g_commands = runner; }
void setFolders(KnownFolders *folders) { g_folders = folders; }
void setDataProtector(DataProtector *protector) { g_protector = protector; }

} // namespace Platform
