/*
 * Opens a library by exact path with QLibrary and hands back an owner that unloads it when
 * destroyed; a failed load raises AppError naming the path and Qt's reason.
 */
#include "libraryloader.h"

#include "app/core/apperror.h"

#include <QLibrary>

namespace {
class QtLoadedLibrary : public LoadedLibrary {
public:
    explicit QtLoadedLibrary(std::unique_ptr<QLibrary> library) : _library(std::move(library)) {}
    // Unloading here ties the library's lifetime to the returned pointer.
    ~QtLoadedLibrary() override { _library->unload(); }

private:
    std::unique_ptr<QLibrary> _library;
};
} // namespace

std::unique_ptr<LoadedLibrary> QLibraryLoader::load(const QString &path) {
    // A full file name, so QLibrary never searches or appends a platform suffix.
    auto library = std::make_unique<QLibrary>();
    library->setFileName(path);
    if (!library->load())
        throw AppError(QStringLiteral("Failed to load %1: %2").arg(path, library->errorString()));
    return std::make_unique<QtLoadedLibrary>(std::move(library));
}
