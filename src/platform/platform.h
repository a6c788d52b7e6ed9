#pragma once

class CommandRunner;
class DataProtector;
class KnownFolders;
class LibraryLoader;

// The seams to the operating system in one place. Production installs the real
// implementations; tests swap in fakes. Seams are not owned here.
namespace Platform {
CommandRunner &commands();
KnownFolders &folders();
LibraryLoader &libraries();
// Encryption at rest for the current user: DPAPI on Windows, libsodium elsewhere.
DataProtector &dataProtector();

void setCommands(CommandRunner *runner); // nullptr restores the real one
void setFolders(KnownFolders *folders);
void setLibraries(LibraryLoader *loader);
void setDataProtector(DataProtector *protector);
} // namespace Platform
