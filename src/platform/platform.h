#pragma once

class CommandRunner;
class DataProtector;
class KnownFolders;
class LibraryLoader;
class MainWindow;
class TextScaleSource;

// The seams to the operating system in one place. Production installs the real
// implementations; tests swap in fakes. Seams are not owned here.
namespace Platform {
CommandRunner &commands();
KnownFolders &folders();
LibraryLoader &libraries();
// Encryption at rest for the current user: DPAPI on Windows, libsodium elsewhere.
DataProtector &dataProtector();
// Created at first use (needs the GUI application); tests install a fake or their own.
MainWindow &window();
// The system's text size setting (1 where the system has none).
TextScaleSource &textScale();

void setCommands(CommandRunner *runner); // nullptr restores the real one
void setFolders(KnownFolders *folders);
void setLibraries(LibraryLoader *loader);
void setDataProtector(DataProtector *protector);
void setWindow(MainWindow *window);
void setTextScale(TextScaleSource *source);
} // namespace Platform
