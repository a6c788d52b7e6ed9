#pragma once

#include <QString>
#include <memory>

// A dynamic library held open; closed when destroyed.
class LoadedLibrary {
public:
    virtual ~LoadedLibrary() = default;
};

// Opens dynamic libraries by absolute path (the WinTun driver library).
class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Raises AppError with the loader's reason when the library cannot be opened.
    virtual std::unique_ptr<LoadedLibrary> load(const QString &path) = 0;
};

class QLibraryLoader : public LibraryLoader {
public:
    std::unique_ptr<LoadedLibrary> load(const QString &path) override;
};
