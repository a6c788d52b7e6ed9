/*
 * Each FakeLibrary raises the loader's openCount when created and lowers it when destroyed, so the
 * count follows live handles; a failing load records the path but creates none.
 */
#include "fakelibraryloader.h"

#include "app/core/apperror.h"

namespace {
class FakeLibrary : public LoadedLibrary {
public:
    explicit FakeLibrary(int &openCount) : _openCount(openCount) { ++_openCount; }
    ~FakeLibrary() override { --_openCount; }

private:
    int &_openCount;
};
} // namespace

std::unique_ptr<LoadedLibrary> FakeLibraryLoader::load(const QString &path) {
    loaded << path;
    if (!failWith.isEmpty())
        throw AppError(failWith);
    return std::make_unique<FakeLibrary>(openCount);
}
